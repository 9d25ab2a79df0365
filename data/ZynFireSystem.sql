-- Template of a project database. Every new project starts as a copy of the
-- database built from this script. The per-controller formula tables and the
-- [password] table are not here: the configuration tool creates them itself.
--
-- Integer columns are compared and sorted as numbers, text columns as text:
-- zone numbers ("%06d") stay text, so "000010" < "000100" and a numeric
-- comparison needs CAST(ZoneNo AS int).
--
-- ControllerInfo comes first on purpose: the Excel export walks the tables
-- in the order the database lists them and never visits the first one.

PRAGMA encoding = 'UTF-8';

BEGIN;

CREATE TABLE ControllerInfo (
    ControllerID    INTEGER PRIMARY KEY,
    ControllerName  TEXT,
    Number          TEXT,
    Description     TEXT,
    ControllerType  INTEGER,
    ControllerCode  TEXT
);

CREATE TABLE PanelInfo (
    id              INTEGER PRIMARY KEY,
    ControllerID    INTEGER,
    PanelNo         INTEGER,
    PanelType       INTEGER,
    PanelName       TEXT
);

-- Columns in the order of the widest insert, then the key and the two
-- columns only the layout designer reads (it reads some by position).
CREATE TABLE DeviceInfo (
    DevOneCode          INTEGER,
    LoopId              INTEGER,
    ControllerID        INTEGER,
    ZoneNo              TEXT,
    ZoneLocalNo         INTEGER,
    DeviceType          INTEGER,
    DevProperty         TEXT,
    type                INTEGER,
    KeyNo               INTEGER,
    PanelNo             TEXT,
    IsOnline            INTEGER,
    Description         TEXT,
    WalkTestProperty    INTEGER,
    PASProperty         INTEGER,
    SilenceProperty     INTEGER,
    AutoSilenceProperty INTEGER,
    Dely                INTEGER,
    Config1             INTEGER,
    Config2             INTEGER,
    Config3             INTEGER,
    Config4             INTEGER,
    id                  INTEGER PRIMARY KEY,
    DeviceNumber        TEXT,
    DeviceTypeName      TEXT
);

-- Every device view filters on these three columns.
CREATE INDEX DeviceInfoOwner ON DeviceInfo (ControllerID, LoopId, type);

CREATE TABLE KeyInfo (
    id              INTEGER PRIMARY KEY,
    type            INTEGER,
    ControllerID    INTEGER,
    PanelNo         INTEGER,
    KeyNo           INTEGER,
    KeyType         INTEGER,
    KeyEventType    INTEGER,
    DeviceType      INTEGER,
    LightColor      INTEGER,
    ZoneNo          TEXT,
    DeviceNumber    TEXT,
    EndZoneNo       TEXT,
    EndDeviceNumber TEXT,
    DeviceTypeName  TEXT,
    Description     TEXT
);

CREATE TABLE LightKeyInfo (
    id              INTEGER PRIMARY KEY,
    ControllerID    INTEGER,
    KeyNo           INTEGER
);

-- id must stay the first column: the zone manager sorts its model by it.
CREATE TABLE ZoneInfo (
    id              INTEGER PRIMARY KEY,
    ZoneNo          TEXT,
    Description     TEXT,
    Mode            INTEGER,
    PAS             INTEGER,
    SounderMode     INTEGER,
    ResounderMode   INTEGER,
    Silence         INTEGER,
    AutoSilence     INTEGER,
    WalkTest        INTEGER,
    ControllerID    INTEGER
);

CREATE TABLE GroupInfo (
    id              INTEGER PRIMARY KEY,
    ControllerID    INTEGER,
    groupId         INTEGER,
    groupName       TEXT,
    Reset           TEXT,
    Silencer        TEXT,
    Action          TEXT,
    FireAlarm       TEXT,
    Supervise       TEXT,
    Fault           TEXT,
    Quarantine      TEXT
);

-- Loops of older projects; the layout designer shows "LoopNo-LoopName" from
-- the second and third columns.
CREATE TABLE LoopInfo (
    ControllerID    INTEGER,
    LoopName        TEXT,
    LoopNo          INTEGER,
    id              INTEGER PRIMARY KEY
);

CREATE TABLE RecordInfo (
    OperateType     INTEGER,
    RecordType      INTEGER,
    RecordName      TEXT,
    OccurTime       TEXT,
    ControllerID    INTEGER,
    DeviceNumber    TEXT,
    DeviceType      INTEGER,
    Content         TEXT,
    ShowTime        TEXT
);

CREATE TABLE revloginfo (
    RevType         INTEGER,
    RevLog          TEXT,
    RevTime         TEXT
);

CREATE TABLE RepeaterInfo (
    id              INTEGER PRIMARY KEY,
    ControllerID    INTEGER,
    PanelNo         INTEGER,
    KeyNo           INTEGER,
    Number          TEXT,
    Description     TEXT
);

-- Example formulas: the declarations of a controller's formula tables.
CREATE TABLE [FormulaInfo_Example] ([Id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [ControllerId] INT(2), [Type] INT(2) NOT NULL, [Level] INT(1) NOT NULL, [Lifetime] INT(2) DEFAULT 0, [Title] VARCHAR(100), [Description] VARCHAR(255), [CanRestore] BOOLEAN DEFAULT false);
CREATE TABLE [FormulaInItems_Example] ([Id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [ControllerId] INT(2), [FormulaId] INTEGER NOT NULL, [DevType] INT(2), [State] INT(1), [Zone0] VARCHAR(6), [DevNum0] VARCHAR(2),[Zone1] VARCHAR(6), [DevNum1] VARCHAR(2),[InIndex] INT(2), [Sequence] INT(2), [Step] INT(2) DEFAULT 0);
CREATE TABLE [FormulaOutItems_Example] ([Id] INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, [ControllerId] INT(2), [FormulaId] INTEGER NOT NULL, [DevType] INT(2), [State] INT(1), [DelayTime] INT(3) DEFAULT (0), [Zone0] VARCHAR(6), [DevNum0] VARCHAR(2),[Zone1] VARCHAR(6), [DevNum1] VARCHAR(2),[Sequence] INT(2), Step INT(2) DEFAULT 0, Neighbor BOOLEAN DEFAULT false);

-- Device rows under the names the Excel export uses for them.
CREATE VIEW MultiKzinfo AS SELECT * FROM DeviceInfo WHERE type = 1;
CREATE VIEW NetNodeInfo AS SELECT * FROM DeviceInfo WHERE type = 4;

-- Example formulas (KorSeries codes: alarm 1, start 4; outputs: 6 stop,
-- 7 start after DelayTime seconds). Kind 800 is the generic fire-alarm
-- device, 904 NAC1, 906 the fire relay, 950 reset.
INSERT INTO FormulaInfo_Example (Id, ControllerId, Type, Level, Lifetime, Title, Description, CanRestore) VALUES
    (1, 0, 1, 1, 0, '分区火警启动声光', '分区内任一火警设备报警, 立即启动本分区声光', 0),
    (2, 0, 1, 2, 0, '双探测器确认', '同一分区两只探测器报警后, 延时30秒启动火警继电器', 0),
    (3, 0, 1, 1, 0, '跨区火警', '相邻三个分区任一火警, 启动声光并联动邻区', 0),
    (4, 0, 100, 1, 0, '复位停止声光', '控制器复位时停止声光输出', 0);

INSERT INTO FormulaInItems_Example (FormulaId, DevType, State, Zone0, DevNum0, Zone1, DevNum1, InIndex, Sequence, Step) VALUES
    (1, 800, 1, '000001', '', '', '', 1, 1, 0),
    (2, 800, 1, '000001', '01', '', '', 1, 1, 0),
    (2, 800, 1, '000001', '02', '', '', 1, 2, 0),
    (3, 800, 1, '000001', '', '000003', '', 1, 1, 0),
    (4, 950, 11, '0', '0', '', '', 1, 1, 0);

INSERT INTO FormulaOutItems_Example (FormulaId, DevType, State, DelayTime, Zone0, DevNum0, Zone1, DevNum1, Sequence, Step, Neighbor) VALUES
    (1, 904, 7, 0, '000001', '', '', '', 1, 0, 0),
    (2, 906, 7, 30, '000001', '', '', '', 1, 0, 0),
    (3, 904, 7, 0, '000002', '', '', '', 1, 0, 1),
    (4, 904, 6, 0, '000001', '', '', '', 1, 0, 0);

COMMIT;
