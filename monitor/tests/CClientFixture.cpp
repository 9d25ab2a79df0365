/*
 * Builds the files of a small client installation in a temporary folder and loads them into the
 * process-wide configuration. The static builders return XML text, the larger ones assembled from
 * the fragments of the smaller; load() writes such texts to disk and reloads, while a layout is
 * only written and left for the test to read. As the configuration is one shared instance, the
 * fixture loaded last decides what the client code sees.
 */
#include "CClientFixture.h"

#include "CTestLayout.h"
#include "ProtocolKeys.h"

#include "CSysConfig.h"

#include <QAbstractItemModel>
#include <QFile>

CClientFixture::CClientFixture() = default;

void CClientFixture::load(const QByteArray &catalogue, const QByteArray &settings, const QByteArray &names)
{
    // Old files go first, so a null argument means a missing file and not one left from an earlier
    // load. The layout file is not touched and survives a reload.
    QFile::remove(m_folder.filePath("EventConfig.xml"));
    QFile::remove(m_folder.filePath("Project/Client/SysSet.xml"));
    QFile::remove(m_folder.filePath("InnerSysSet.xml"));
    // Tests for null, not empty: QByteArray("") writes an empty file, QByteArray() leaves the file
    // out.
    if (!catalogue.isNull())
        m_folder.writeFile("EventConfig.xml", catalogue);
    if (!settings.isNull())
        m_folder.writeFile("Project/Client/SysSet.xml", settings);
    if (!names.isNull())
        m_folder.writeFile("InnerSysSet.xml", names);
    CSysConfig::instance().load(m_folder.path());
    // Set after loading, so the language is the same whatever an earlier test left in the shared
    // instance.
    CSysConfig::instance().m_bEnglishUi = false;
}

void CClientFixture::loadDefaults()
{
    load(catalogue(), settings(), names());
}

bool CClientFixture::writeLayout(const QByteArray &layout)
{
    return m_folder.writeFile("Project/Client/config.xml", layout);
}

QString CClientFixture::layoutPath() const
{
    return m_folder.filePath("Project/Client/config.xml");
}

CEvent CClientFixture::serverEvent(int type, int code, const QString &deviceCode, int occurred, int source)
{
    CEvent event;
    event.m_nEventType = type;
    event.m_nEventCode = code;
    event.m_strDeviceCode = deviceCode;
    event.m_nOccurred = occurred;
    // The controller id below stays 1, so another source makes an event whose source and
    // controller differ.
    event.m_nSourceController = source;
    event.m_nControllerId = 1;
    event.m_nControllerType = 1;
    event.m_strEventTime = QStringLiteral("2026-01-02 03:04:05");
    return event;
}

// The event code marks it as a marker and the occurred value tells opening from closing; the other
// fields keep their defaults.
CEvent CClientFixture::currentListMarker(bool opens)
{
    CEvent marker;
    marker.m_nEventCode = ProtocolKeys::CurrentListMarker;
    marker.m_nOccurred = opens ? ProtocolKeys::CurrentListOpens : ProtocolKeys::CurrentListCloses;
    return marker;
}

QByteArray CClientFixture::deeplyNested(int levels)
{
    // Two levels give <R><a><a></a></a></R>; zero levels leave an empty root.
    return "<R>" + QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels) + "</R>";
}

// The rows are uneven, and evening them out would lose cases: only the first group has a sound, a
// picture and a size, events 5 and 30 have EventProperty 0, and event 20 has a Color0 that names
// no colour.
QByteArray CClientFixture::catalogue()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<EventConfig>
  <EventType>
    <DevEvent EventData="1" name="火警" Color="#ff0000" Sound="fire.wav" Pic4Tree="fire.png" Width="16" Height="12" EventColumn="3">
      <Event name="火警" EventData="1" EventProperty="1" EventPropertyName="火警恢复"/>
      <Event name="监管" EventData="3" EventProperty="1" EventPropertyName="监管恢复"/>
      <Event name="停用" EventData="5" EventProperty="0" EventPropertyName="x"/>
    </DevEvent>
    <DevEvent EventData="2" name="报警" Color="#ffff00">
      <Event name="报警" EventData="2" EventProperty="1" EventPropertyName="报警恢复"/>
    </DevEvent>
    <DevEvent EventData="7" name="故障" Color="#00ff00">
      <Event name="故障" EventData="7" EventProperty="1" EventPropertyName="故障恢复"/>
      <Event name="回路故障" EventData="8" EventProperty="1" EventPropertyName="回路故障恢复"/>
      <Event name="模块故障" EventData="7111" EventProperty="1" EventPropertyName="模块恢复"/>
    </DevEvent>
    <SysEvent EventData="11" EventProperty="1" name="复位" EventPropertyName="复位完成" Color0="#808080" Color1="red"/>
    <SysEvent EventData="20" EventProperty="1" name="网络" Color0="nonsense"/>
    <SysEvent EventData="30" EventProperty="0" name="不用"/>
  </EventType>
</EventConfig>
)";
}

// Id 5 stands in both series under different names, so an id alone does not settle a type:
// XmlLoadConfig::readDeviceTypes() gives three entries, two under 5 and one under 60. Type 60 has
// no picture attribute, which reads as 0.
QByteArray CClientFixture::settings()
{
    return settingsOf(R"(    <ControllerType type="1"/>
    <ControllerType type="250"/>
    <DeviceType>
      <Type id="5" name="感烟探测器" show="1" unit="ppm" type="3" picture="9"/>
      <Type id="60" name="输入模块" show="0" type="4"/>
    </DeviceType>
)",
                      R"(      <Type id="5" name="可燃气体探测器" show="1" type="2"/>
)",
                      fireAndGasSystems(R"(      <Item Value="1" Name="A型"/>
      <Item Value="250" Name="B型"/>
)"),
                      R"(  <OperatingAuthority>
    <Control allow="1"/>
  </OperatingAuthority>
)");
}

// The first argument must bring its own ControllerType and DeviceType elements, while the second
// holds bare Type rows, as the wrapper supplies the rest. Fragments are joined unchecked, so a
// malformed one spoils the whole document.
QByteArray CClientFixture::settingsOf(const QByteArray &orvxSeries, const QByteArray &korDeviceTypes,
                                      const QByteArray &systems, const QByteArray &more)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SysSet>
  <OrvxSeries>
)" + orvxSeries + R"(  </OrvxSeries>
  <KorSeries>
    <ControllerType type="31"/>
    <DeviceType>
)" + korDeviceTypes + R"(    </DeviceType>
  </KorSeries>
  <SystemType>
)" + systems + R"(  </SystemType>
)" + more + R"(</SysSet>
)";
}

// Has no SystemType section, so it lists no system for its controller type.
QByteArray CClientFixture::orvxSettings(const QByteArray &deviceTypes)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SysSet>
  <OrvxSeries>
    <ControllerType type="1"/>
    <DeviceType>
)" + deviceTypes + R"(    </DeviceType>
  </OrvxSeries>
</SysSet>
)";
}

// A row for the second argument of settingsOf(). It shares id 5 with the row in settings() but has
// show 0, type 0 and a picture.
QByteArray CClientFixture::korGasDetector()
{
    return R"(      <Type id="5" name="可燃气体探测器" show="0" type="0" picture="5"/>
)";
}

// The item value 31 must match the controller type that settingsOf() writes for the kor series.
QByteArray CClientFixture::fireAndGasSystems(const QByteArray &fireItems)
{
    return R"(    <System Data="1" name="火灾报警系统">
)" + fireItems + R"(    </System>
    <System Data="2" name="气体灭火系统">
      <Item Value="31" Name="G型"/>
    </System>
)";
}

// The attribute is "Name" with a capital, as readInnerDeviceTypes() asks for it; XML names are
// case-sensitive, and SysSet.xml's device types use "name".
QByteArray CClientFixture::names()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<InnerSysSet>
  <DevType>
    <Type id="3" Name="主板"/>
    <Type id="4" Name="电源"/>
  </DevType>
</InnerSysSet>
)";
}

QByteArray CClientFixture::oneModuleLayout()
{
    // Type 60 is the module row of settings(), so the two must change together.
    return CTestLayout(QStringLiteral("大楼"))
        .zone(QStringLiteral("一层"))
        .device(CTestLayout::Device(QStringLiteral("D2"), 2, 4).type(60).at(290, 190).image(5).panelType(0))
        .xml();
}

bool CClientFixture::loadShippedSite()
{
    QFile catalogue(QStringLiteral(ZYN_SOURCE_DIR "/data/EventConfig.xml"));
    // Fails before load() is called, so the earlier files and configuration stay. The macro must
    // be a string literal for the path to join at compile time.
    if (!catalogue.open(QIODevice::ReadOnly))
        return false;
    load(catalogue.readAll(), settings(), names());
    return writeLayout(oneModuleLayout());
}

QStringList CClientFixture::shownRows(const QAbstractItemModel &list)
{
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row) {
        QStringList cells;
        // A cell without data becomes an empty string and keeps its place, as in "a||c". Only
        // top-level rows are visited.
        for (int column = 0; column < list.columnCount(); ++column)
            cells << list.index(row, column).data().toString();
        texts << cells.join(QLatin1Char('|'));
    }
    return texts;
}
