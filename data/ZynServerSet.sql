-- The server's own database: the controllers it serves and its system log.
-- The server creates no table; an installation brings this file.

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
