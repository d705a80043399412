#pragma once

#include <QObject>
#include <QString>

class CAttributes;
class HNode;

// Converts one control's value between what the widgets hold (an integer, a
// float, a byte, a text) and the text the device exchanges. It also carries
// what the protocol needs to address the value: the control's attribute block,
// the hardware node, the send and query indexes and the poll countdown.
//
// The base converts nothing: every typed setter and getter leaves its
// argument alone. Concrete kinds come from TTransformFactory.
class TTransform : public QObject
{
    Q_OBJECT

public:
    TTransform();
    ~TTransform() override;

    virtual void init();
    virtual void setData(int &value);
    virtual void setData(float &value);
    virtual void setData(unsigned char &value);
    virtual void setData(const QString &text);
    virtual void setReplyData(QString &text);
    virtual void getData(int &value);
    virtual void getData(float &value);
    virtual void getData(unsigned char &value);
    virtual void getData(QString &text);
    virtual void getReplyData(int &value);
    virtual void getReplyData(float &value);
    virtual void getReplyData(unsigned char &value);
    virtual void getReplyData(QString &text);
    virtual void replyData(QString &text);
    virtual QString getLinkData();
    virtual void setLinkData(float value);
    virtual bool isTimeToPoll();
    virtual QString getQueryMessage();
    virtual int getLength();
    virtual QString getType();

    void setAttributes(CAttributes *attributes) { m_pAttributes = attributes; }
    CAttributes *getAttributes() const { return m_pAttributes; }
    void setNode(HNode *node) { m_pNode = node; }
    HNode *getNode() const { return m_pNode; }
    TTransform *getLink() const { return m_pLink; }
    void setRoot(TTransform *root) { m_pRoot = root; }
    TTransform *getRoot() const { return m_pRoot; }
    TTransform *findRoot();

    // A non-negative own index wins; otherwise the attribute block's index.
    int getQueryIndex1() const;
    int getQueryIndex2() const;
    int getSendIndex1() const;
    int getSendIndex2() const;
    void initializeQueryIndexes(int index1, int index2, bool flag);
    void setSendIndex1(int index) { m_sendIndex1 = index; }

    void setResponseIndex1(int index) { m_responseIndex1 = index; }
    void setResponseIndex2(int index) { m_responseIndex2 = index; }
    int getResponseIndex1() const { return m_responseIndex1; }
    int getResponseIndex2() const { return m_responseIndex2; }

    // The next isTimeToPoll() answers true, then every n-th one.
    void setPollIntervalCount(int n);
    // A poll that fell due while the device could not be reached asked
    // nothing: the control asks on its first visit once the device is back.
    void setPollMissed() { m_pollMissed = true; }
    bool getPollMissed() const { return m_pollMissed; }
    // Whether the next isTimeToPoll() may answer true (an override only ever
    // answers false where this one would answer true), or a missed poll waits.
    bool mayPollOnNextCheck() const { return m_pollCounter <= 1 || m_pollMissed; }
    // The next isTimeToPoll() answers true again; the interval stays.
    void pollOnNextVisit()
    {
        m_pollCounter = 0;
        m_pollMissed = false;
    }

    void incrementReference() { ++m_referenceCount; }
    void decrementReference() { --m_referenceCount; }
    int getReferenceCount() const { return m_referenceCount; }

    void setTransformActive(bool active) { m_transformActive = active; }
    bool getTransformActive() const { return m_transformActive; }

    void setChannelName(const QString &name) { m_channelName = name; }
    QString getChannelName() const { return m_channelName; }
    void setCardPin(int pin) { m_cardPin = pin; }
    int getCardPin() const { return m_cardPin; }
    void setIndexOffset(int offset) { m_indexOffset = offset; }
    int getIndexOffset() const { return m_indexOffset; }

    bool getIsPollingBlocked() const { return m_pollingBlocked; }

    // Phase 0 finds the linked control's transform and makes this one its
    // root; phase 1 hands the head of the chain down to the linked one.
    void link(int phase);

    void trace();

signals:
    void replyValueReady();

protected:
    CAttributes *m_pAttributes = nullptr;
    HNode *m_pNode = nullptr;

private:
    int indexOrAttribute(int own, int which, const char *getter) const;

    TTransform *m_pLink = nullptr;
    TTransform *m_pRoot = nullptr;
    int m_queryIndex1 = -1;
    int m_queryIndex2 = -1;
    bool m_queryIndexFlag = false;
    bool m_pollingBlocked = false;
    int m_pollCounter = 0;
    int m_pollInterval = 4;
    bool m_pollMissed = false;
    int m_responseIndex1 = -1;
    int m_responseIndex2 = -1;
    int m_sendIndex1 = -1;
    int m_sendIndex2 = -1;
    int m_referenceCount = 0;
    QString m_channelName;
    int m_cardPin = -1;
    int m_indexOffset = 0;
    bool m_transformActive = true;
};
