-- The template definitions database "RK720.mdb": every table and field the
-- program reads or writes, and the rows a new installation starts with.
-- Booleans hold -1 for true and 0 for false; singles are REAL.

CREATE TABLE version (
  versionnr REAL
);

CREATE TABLE qpeak (
  "tauf-30" REAL,
  "tauf-1000" REAL,
  "tent-30" REAL,
  "tent-1000" REAL
);

CREATE TABLE test (
  Name TEXT(80),
  memo TEXT,
  config TEXT(80),
  peak INTEGER,
  average INTEGER,
  peakdet SMALLINT,
  avdet BOOLEAN,
  rbw SMALLINT,
  unit TEXT(20),
  ref REAL,
  atten REAL,
  mode SMALLINT,
  step SMALLINT,
  steptime SMALLINT,
  startfreq REAL,
  stopfreq REAL,
  meastime SMALLINT,
  limitbezug SMALLINT,
  leveldist REAL,
  horizontal BOOLEAN,
  vertical BOOLEAN,
  ambient BOOLEAN,
  tgon SMALLINT
);

CREATE TABLE config (
  ConfigName TEXT(80),
  DeviceA INTEGER,
  DeviceB INTEGER,
  DeviceC INTEGER,
  DeviceD INTEGER,
  DeviceE INTEGER
);

CREATE TABLE loshead (
  losnr INTEGER,
  LosName TEXT(80),
  lostyp SMALLINT,
  Distance REAL,
  Memo TEXT,
  dat TEXT,
  tim TEXT
);

CREATE TABLE losdef (
  losnr INTEGER,
  frequency REAL,
  level_dbmw REAL
);

CREATE TABLE LimitHead (
  limitnr INTEGER,
  LimitName TEXT(80),
  limunit TEXT(20),
  Distance REAL,
  Radiated BOOLEAN,
  loga BOOLEAN,
  Memo TEXT,
  dat TEXT,
  tim TEXT
);

CREATE TABLE limitdef (
  limitnr INTEGER,
  frequency REAL,
  level_dbmw REAL
);

CREATE TABLE unit (
  unitname TEXT(20),
  unitoffset REAL
);

CREATE TABLE knownsignals (
  signal TEXT(80),
  startfreq DOUBLE,
  stopfreq DOUBLE,
  "max-level" DOUBLE,
  "min-level" DOUBLE,
  memo TEXT,
  screencolor INTEGER,
  hor BOOLEAN,
  ver BOOLEAN
);

CREATE TABLE settings (
  name TEXT(80),
  centerfreq REAL,
  reflevel REAL,
  attenuator REAL,
  bandwith SMALLINT,
  videofilter TINYINT,
  span SMALLINT,
  unit TEXT(20),
  correctionon TINYINT,
  configname TEXT(80),
  readmode TINYINT,
  viewsample TINYINT,
  viewaverage TINYINT,
  viewmaxhold TINYINT,
  viewb TINYINT,
  viewab TINYINT,
  viewlimitmax TINYINT,
  viewlimitave TINYINT,
  averagename INTEGER,
  maxholdname INTEGER,
  tgon TINYINT,
  tglevel REAL,
  calc TINYINT
);

CREATE TABLE MeasureCount (
  limitnr INTEGER,
  losnr INTEGER
);

INSERT INTO version (versionnr) VALUES (1.1);

-- CISPR 16-1-1 charge and discharge time constants in milliseconds.
INSERT INTO qpeak ("tauf-30", "tauf-1000", "tent-30", "tent-1000") VALUES (1, 1, 160, 550);

-- Offsets added to a level in dBm (50 ohm system).
INSERT INTO unit (unitname, unitoffset) VALUES ('dBmW', 0);
INSERT INTO unit (unitname, unitoffset) VALUES ('dBµV', 107);
INSERT INTO unit (unitname, unitoffset) VALUES ('dBmV', 47);

-- Class B limits (EN 55022 / CISPR 22), stored in dBm: entered dBµV minus 107.
INSERT INTO LimitHead (limitnr, LimitName, limunit, Distance, Radiated, loga, Memo)
  VALUES (1, 'Class B radiated 10 m QP', 'dBµV', 10, -1, 0, 'Quasi-peak, 30 MHz to 1 GHz');
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (1, 30, -77);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (1, 230, -77);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (1, 230.001, -70);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (1, 1000, -70);

INSERT INTO LimitHead (limitnr, LimitName, limunit, Distance, Radiated, loga, Memo)
  VALUES (2, 'Class B conducted QP', 'dBµV', 0, 0, -1, 'Quasi-peak, 150 kHz to 30 MHz');
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (2, 0.15, -41);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (2, 0.5, -51);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (2, 5, -51);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (2, 5.001, -47);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (2, 30, -47);

INSERT INTO LimitHead (limitnr, LimitName, limunit, Distance, Radiated, loga, Memo)
  VALUES (3, 'Class B conducted AV', 'dBµV', 0, 0, -1, 'Average, 150 kHz to 30 MHz');
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (3, 0.15, -51);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (3, 0.5, -61);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (3, 5, -61);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (3, 5.001, -57);
INSERT INTO limitdef (limitnr, frequency, level_dbmw) VALUES (3, 30, -57);

INSERT INTO MeasureCount (limitnr, losnr) VALUES (3, 0);

INSERT INTO knownsignals (signal, startfreq, stopfreq, "max-level", "min-level", memo, screencolor, hor, ver)
  VALUES ('FM broadcast', 87.5, 108, -20, -90, 'VHF band II', 12648384, -1, -1);
INSERT INTO knownsignals (signal, startfreq, stopfreq, "max-level", "min-level", memo, screencolor, hor, ver)
  VALUES ('GSM 900 downlink', 925, 960, -20, -90, 'Base stations', 16761024, -1, -1);
INSERT INTO knownsignals (signal, startfreq, stopfreq, "max-level", "min-level", memo, screencolor, hor, ver)
  VALUES ('DAB', 174, 240, -30, -90, 'VHF band III', 12640511, -1, -1);

-- Two ready-made tests without a workplace configuration (no correction):
-- radiated emissions swept, then stepped where they come near the class B
-- limit, and conducted emissions stepped with quasi-peak and average.
INSERT INTO test (Name, memo, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,
                  steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical,
                  ambient, tgon)
  VALUES ('Radiated 30 - 1000 MHz', 'Sweep + Step against class B, 10 m', '', 1, 0, 1, 0, 1, 'dBµV',
          -30, 10, 0, 100, 1, 30, 1000, 10, 0, -6, -1, -1, -1, 0);
INSERT INTO test (Name, memo, config, peak, average, peakdet, avdet, rbw, unit, ref, atten, mode, step,
                  steptime, startfreq, stopfreq, meastime, limitbezug, leveldist, horizontal, vertical,
                  ambient, tgon)
  VALUES ('Conducted 0.15 - 30 MHz', 'Step, quasi-peak and average against class B', '', 2, 3, 1, -1, 2,
          'dBµV', -30, 10, 1, 10, 1, 0.15, 30, 1, 0, 0, -1, -1, 0, 0);
