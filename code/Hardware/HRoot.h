#pragma once

#include "Hardware/HComposite.h"

// The root of the hardware tree; the model keeps one for its whole life.
class HRoot : public HComposite
{
    Q_OBJECT

public:
    HRoot();

    QString getNodeCategory() override;
};
