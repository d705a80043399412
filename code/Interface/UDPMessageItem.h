#pragma once

#include "Interface/MessageItem.h"

// A queued datagram of the UDP transport is the same record as a TCP message.
using UDPMessageItem = MessageItem;
