/*
 * Stores a node parameter's text and type text as they are given.
 */
#include "Hardware/CParameter.h"

CParameter::CParameter(const QString &text, const QString &type)
    : m_text(text)
    , m_type(type)
{
}
