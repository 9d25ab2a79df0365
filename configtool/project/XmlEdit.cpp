/*
 * Loads one XML file into a DOM document at construction and writes it back to the same path on
 * save, both through CGuardedXml and within the same limits. A failed load is only logged, so
 * callers check isLoaded.
 */
#include "XmlEdit.h"

#include "CGuardedXml.h"
#include "CMessageSink.h"

#include <QDebug>

XmlEdit::XmlEdit(const QString &path, QObject *parent, const CXmlLimits &limits)
    : QObject(parent), m_strPath(path), m_limits(limits)
{
    const CGuardedXml::Result result = CGuardedXml::load(path, &m_document, limits);
    m_bLoaded = result.ok;
    if (m_bLoaded)
        m_root = m_document.documentElement();
    else
        qWarning().noquote() << "XmlEdit: not loaded" << result.describe(path);
}

XmlEdit::~XmlEdit() = default;

bool XmlEdit::save()
{
    // Without this check, a document that never loaded would be written over the file.
    if (!m_bLoaded)
        return false;
    const CGuardedXml::Result result = CGuardedXml::save(m_document, m_strPath, 4, m_limits);
    if (result.ok)
        return true;
    qWarning().noquote() << "XmlEdit: cannot write" << result.describe(m_strPath);
    CMessageSink::information(nullptr, tr("提示："), tr("无法写入xml配置文件！"), tr("确定"));
    return false;
}

bool XmlEdit::closeFile()
{
    // The document was read whole at construction; no file stays open.
    return true;
}
