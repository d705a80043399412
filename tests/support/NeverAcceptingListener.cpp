/*
 * Runs a loopback TCP listener on plain POSIX sockets that never calls accept. start binds to a
 * port the system picks and reads that port back. For FullBacklog it then opens up to eight filler
 * connections until one stalls, so any later attempt hangs. The destructor closes the fillers and
 * then the listener.
 */
#include "NeverAcceptingListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
sockaddr_in loopback(quint16 port)
{
    sockaddr_in address;
    std::memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Whether a connection to the port completes within the time.
bool connects(int descriptor, quint16 port, int waitMs)
{
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    // The socket was just made non-blocking, so connect returns at once with EINPROGRESS and poll
    // bounds the wait.
    const sockaddr_in address = loopback(port);
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    pollfd outcome{descriptor, POLLOUT, 0};
    // A result of zero means the time ran out: the SYN got no answer, which is the sign start
    // looks for.
    if (::poll(&outcome, 1, waitMs) <= 0)
        return false;
    int failure = 0;
    socklen_t length = sizeof(failure);
    // Being writable alone does not mean connected; SO_ERROR tells success apart from a refused or
    // failed connection.
    return ::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &failure, &length) == 0 && failure == 0;
}
} // namespace

NeverAcceptingListener::~NeverAcceptingListener()
{
    for (int &filler : m_Fillers) {
        if (filler >= 0)
            ::close(filler);
        filler = -1;
    }
    if (m_nListener >= 0)
        ::close(m_nListener);
}

bool NeverAcceptingListener::start(Backlog backlog)
{
    m_nListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListener < 0)
        return false;
    // Connections inherit a small receive buffer: a sender soon has to wait.
    const int receiveBuffer = 8192;
    ::setsockopt(m_nListener, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof(address);
    // Binding to port 0 lets the system choose. For FullBacklog a backlog of 0 asks for the
    // shortest accept queue, so few fillers are needed.
    if (::bind(m_nListener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
        ::listen(m_nListener, backlog == FullBacklog ? 0 : 128) != 0 ||
        ::getsockname(m_nListener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return false;
    m_nPort = ntohs(address.sin_port);
    if (backlog == Room)
        return true;

    // Connections that complete fill the backlog; the first that does not
    // shows that the system now drops the SYNs.
    for (int &filler : m_Fillers) {
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (filler < 0)
            return false;
        // Each filler gets 300 ms. One that connects stays open and holds its place in the queue.
        // The first that times out shows the queue is full, so it is closed and start succeeds.
        if (!connects(filler, m_nPort, 300)) {
            ::close(filler);
            filler = -1;
            return true;
        }
    }
    // All eight fillers connected, so the queue never filled and start reports failure.
    return false;
}
