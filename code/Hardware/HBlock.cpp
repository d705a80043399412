/*
 * Reads a processing block's properties and exposes its room-combining data and background-music
 * sources. processProperty collects values while the description is parsed. completeNode then
 * decides from the title whether the block is supported, and setUpRCGroupInfo adds router and
 * combiner blocks to the room group info.
 */
#include "Hardware/HBlock.h"

#include "Hardware/HRCGroupInfo.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const char *const ConferenceRoomRouter = "Conference Room Router";
const char *const GeneralPurposeRoomCombiner = "General Purpose Room Combiner";
const char *const StandardRoomCombiner = "Standard Room Combiner";

// A title is supported by an exact match, by a prefix match such as AMM followed by anything, or
// by being Logic with a script file containing toggleff; Logic with any other script is not
// supported.
bool isSupportedTitle(const QString &title, const QString &scriptFile)
{
    static const QStringList exact = {
        "Gain",    "Selector", ConferenceRoomRouter, GeneralPurposeRoomCombiner, StandardRoomCombiner,
        "Tone EQ", "ToneEQ"};
    static const QStringList prefixes = {"AMM",         "Virtual GPI",  "Logic Input",
                                         "Virtual GPO", "Logic Output", "KA24"};
    if (exact.contains(title))
        return true;
    for (const QString &prefix : prefixes) {
        if (title.startsWith(prefix))
            return true;
    }
    return title == "Logic" && scriptFile.contains("toggleff");
}

} // namespace

HBlock::HBlock()
{
    m_isBGMSource = false;
}

void HBlock::processProperty(const QXmlAttributes &attributes)
{
    const QString name = getAttribute("name", attributes);
    const QString value = getAttribute("value", attributes);

    // Each such value is appended with a comma after it, including the last one.
    if (name.startsWith("name") || name.startsWith("inLchName")) {
        m_itemList += value + ",";
    } else if (name == "leftLabelList") {
        m_bgmSources = value.split(',');
    } else if (name == "inputCount") {
        m_inputCount = toNumber(value);
    } else if (name == "bgmCount") {
        m_bgmCount = toNumber(value);
        // The trim runs at once, using the left labels and input count read so far, so those
        // properties must come before bgmCount.
        m_isBGMSource = true;
        trimBGMSources();
    } else if (name == "roomName") {
        m_roomName = value;
    }
    HNode::processProperty(attributes);
}

// Of the mixer's left labels, the inputs come first and the background-music
// sources follow: keep "None" and the sources.
void HBlock::trimBGMSources()
{
    if (m_bgmCount == 0) {
        m_bgmSources = {QStringLiteral("None")};
        return;
    }
    QList<QString> rest = m_bgmSources;
    // With the labels In1,In2,Radio,CD,Spare, two inputs and two BGM sources, the result is None,
    // Radio, CD. When no sources remain, the list is left as it was read.
    for (int i = 0; i < m_inputCount && !rest.isEmpty(); ++i)
        rest.removeFirst();
    const QList<QString> sources = rest.mid(0, qMax(0, qMin(m_bgmCount, int(rest.size()))));
    if (!sources.isEmpty())
        m_bgmSources = QList<QString>{QStringLiteral("None")} + sources;
}

bool HBlock::completeNode()
{
    HNode::completeNode();
    // HNode finishes first; the result says only whether the title is supported.
    return isSupportedTitle(m_title, m_scriptFile);
}

void HBlock::updateFromReload(HNode *) {}

void HBlock::getCanCombineList(QList<int> &rooms) const
{
    // Splits on { when the text starts with it, otherwise on [. Braced parts are pairs joined by |
    // or +, so for room 1, {1|2}{3+1} gives 2 and 3. Bracketed parts list the rooms outright, so
    // [2,3] gives 2 and 3. Rooms are appended, never replaced.
    const QStringList parts = m_roomCombine.split(m_roomCombine.startsWith('{') ? '{' : '[');
    static const QRegularExpression pairSeparator(QStringLiteral("[|+]"));
    for (QString part : parts) {
        if (part.endsWith('}')) {
            part.chop(1);
            const QStringList pair = part.split(pairSeparator);
            if (pair.size() != 2)
                continue;
            bool firstOk = false;
            bool secondOk = false;
            const int first = pair.at(0).toInt(&firstOk, 10);
            const int second = pair.at(1).toInt(&secondOk, 10);
            if (!firstOk || !secondOk)
                continue;
            if (m_roomNumber == first)
                rooms.append(second);
            else if (m_roomNumber == second)
                rooms.append(first);
        } else if (part.endsWith(']')) {
            part.chop(1);
            const QStringList pieces = part.contains(',') ? part.split(',') : QStringList{part};
            for (const QString &piece : pieces) {
                bool ok = false;
                const int room = piece.toInt(&ok, 10);
                if (ok)
                    rooms.append(room);
            }
        }
    }
}

void HBlock::setUpRCGroupInfo(HRCGroupInfo &info)
{
    // A block labelled R1 in the room Lobby is named R1-Lobby.
    const QString name = m_label + "-" + m_roomName;
    if (m_title == ConferenceRoomRouter) {
        QList<int> canCombine;
        getCanCombineList(canCombine);
        info.addRoom(m_roomNumber, name, m_rcGroupNumber, RoomType_Router, m_nodeID, canCombine);
    } else if (m_title == GeneralPurposeRoomCombiner || m_title == StandardRoomCombiner) {
        // Combiners get no combine list, and other titles add nothing.
        info.addRoom(m_roomNumber, name, m_rcGroupNumber, RoomType_Combiner, m_nodeID, {});
    }
}

// An identifier, written to panel files and compared on lookups: never
// translated.
QString HBlock::getNodeCategory()
{
    return QStringLiteral("Blocks");
}

bool HBlock::getBGMSourceList(QList<QString> &sources)
{
    // Always succeeds; the list starts with None only after a bgmCount property has trimmed it.
    sources = m_bgmSources;
    return true;
}
