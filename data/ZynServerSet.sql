-- The server's own database: the controllers it serves and its system log.
-- An installation brings this file; a database of an earlier version gets
-- the tables and the index it lacks when the server starts, its rows kept.

CREATE TABLE ServerControllerInfo (
    ControllerID   INTEGER PRIMARY KEY,
    ControllerName TEXT,
    ControllerType INTEGER,
    number         TEXT,
    description    TEXT,
    CommValue      TEXT,
    IsOpenBefore   INTEGER DEFAULT 0
);

-- One row per known controller event; rowid keeps their order.
CREATE TABLE syslog (
    Action     TEXT,
    atime      TEXT,
    content    TEXT,
    controller TEXT,
    user       TEXT
);

-- Resets and isolations are found by their code at start.
CREATE INDEX syslog_action ON syslog (Action);

-- Where each controller link's count stands (heartbeats included), written
-- with the rows of the system log.
CREATE TABLE linkcount (
    com   INTEGER PRIMARY KEY,
    place INTEGER
);

-- Every controller the system log holds rows of, with its first row.
CREATE TABLE logcontroller (
    com        INTEGER,
    controller INTEGER,
    first      INTEGER,
    PRIMARY KEY (com, controller)
);
