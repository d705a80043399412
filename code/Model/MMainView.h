#pragma once

// What the model asks of the window that shows it: to follow a panel change
// (its size and its view). The main window implements it; the model holds
// the window only as a QObject and never depends on the window's class.
class MMainView
{
public:
    virtual void updateViews() = 0;

protected:
    ~MMainView() = default;
};
