-- Brennix database layout. Older copies of the program read the columns by
-- their position, so the column order of every table is binding. RECEIPT's
-- columns are listed once more, with what each holds, in receipt/ReceiptColumns.h.
-- Statements are separated by a line holding only ";;".

CREATE TABLE RECEIPT (
  id          INTEGER PRIMARY KEY AUTOINCREMENT,
  NO          TEXT,
  Rdate       TEXT,
  district    TEXT,
  waterlast   NUMERIC,
  waterthis   NUMERIC,
  waterfee    NUMERIC,
  eleclast    NUMERIC,
  electhis    NUMERIC,
  elecfee     NUMERIC,
  housefee    NUMERIC,
  cleanfee    NUMERIC,
  TVfee       NUMERIC,
  netfee      NUMERIC,
  managefee   NUMERIC,
  otherfee    NUMERIC,
  total_money NUMERIC,
  Remark      TEXT,
  accountant  TEXT,
  payee       TEXT,
  waterprice  NUMERIC,
  elecprice   NUMERIC,
  standby1    TEXT,
  standby2    TEXT,
  standby3    TEXT,
  standby4    TEXT,
  standby5    TEXT,
  Tdate       TEXT,
  standby6    TEXT
)
;;
-- Receipt numbers are unique, so two copies of the program on one database
-- can never hand out the same number.
CREATE UNIQUE INDEX receipt_no_unique ON RECEIPT(NO)
;;
CREATE INDEX receipt_rdate ON RECEIPT(Rdate)
;;
CREATE INDEX receipt_district ON RECEIPT(district)
;;
-- Dates are kept as "yyyy-mm-dd hh:mm:ss" whatever form a statement writes:
-- the issue date comes as "%d-%.2d-%.2d %2d:%2d:%2d" (blank-padded time) and the
-- period end as a bare date.
CREATE TRIGGER receipt_dates_insert AFTER INSERT ON RECEIPT
BEGIN
  UPDATE RECEIPT SET
    Rdate = CASE WHEN NEW.Rdate IS NULL OR NEW.Rdate = '' THEN NEW.Rdate
                 WHEN length(NEW.Rdate) <= 10 THEN NEW.Rdate || ' 00:00:00'
                 ELSE substr(NEW.Rdate, 1, 10) || ' ' || replace(substr(NEW.Rdate, 12), ' ', '0') END,
    Tdate = CASE WHEN NEW.Tdate IS NULL OR NEW.Tdate = '' THEN NEW.Tdate
                 WHEN length(NEW.Tdate) <= 10 THEN NEW.Tdate || ' 00:00:00'
                 ELSE substr(NEW.Tdate, 1, 10) || ' ' || replace(substr(NEW.Tdate, 12), ' ', '0') END
  WHERE id = NEW.id;
END
;;
CREATE TRIGGER receipt_dates_update AFTER UPDATE OF Rdate, Tdate ON RECEIPT
BEGIN
  UPDATE RECEIPT SET
    Rdate = CASE WHEN NEW.Rdate IS NULL OR NEW.Rdate = '' THEN NEW.Rdate
                 WHEN length(NEW.Rdate) <= 10 THEN NEW.Rdate || ' 00:00:00'
                 ELSE substr(NEW.Rdate, 1, 10) || ' ' || replace(substr(NEW.Rdate, 12), ' ', '0') END,
    Tdate = CASE WHEN NEW.Tdate IS NULL OR NEW.Tdate = '' THEN NEW.Tdate
                 WHEN length(NEW.Tdate) <= 10 THEN NEW.Tdate || ' 00:00:00'
                 ELSE substr(NEW.Tdate, 1, 10) || ' ' || replace(substr(NEW.Tdate, 12), ' ', '0') END
  WHERE id = NEW.id;
END
;;
CREATE TABLE [USER] (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  userName TEXT,
  power    TEXT,
  code     TEXT
)
;;
CREATE TABLE USER_SET (
  id            INTEGER PRIMARY KEY,
  accountantSet TEXT,
  recordSet     TEXT,
  set2          TEXT,
  set3          TEXT,
  set4          TEXT,
  set5          TEXT,
  set6          TEXT,
  set7          TEXT,
  set8          TEXT,
  set9          TEXT,
  set10         TEXT
)
;;
-- Row 1 comes with the receipt title and the right-side note, which are taken as
-- stored: an empty cell would print an empty note.
INSERT INTO USER_SET (id, set4, set10) VALUES (1, '收款收据', '未盖章无效')
;;
INSERT INTO USER_SET (id) VALUES (2)
;;
INSERT INTO USER_SET (id) VALUES (3)
;;
INSERT INTO USER_SET (id) VALUES (4)
;;
CREATE TABLE table2 (
  row1 TEXT,
  row2 TEXT,
  row3 TEXT,
  row4 TEXT,
  row5 TEXT,
  row6 TEXT,
  row7 TEXT
)
;;
CREATE TABLE price (
  id    INTEGER PRIMARY KEY AUTOINCREMENT,
  items TEXT,
  price TEXT
)
;;
INSERT INTO price (items, price) VALUES ('水费', '')
;;
INSERT INTO price (items, price) VALUES ('电费', '')
;;
CREATE TABLE client (
  id       INTEGER PRIMARY KEY AUTOINCREMENT,
  name     TEXT,
  card     TEXT,
  tel      TEXT,
  address  TEXT,
  qq       TEXT,
  company  TEXT,
  row1     TEXT,
  row2     TEXT,
  row3     TEXT,
  row4     TEXT,
  row5     TEXT,
  row6     TEXT,
  zuMoney  NUMERIC,
  dateFrom TEXT,
  dateTo   TEXT
)
;;
CREATE TRIGGER client_dates_insert AFTER INSERT ON client
BEGIN
  UPDATE client SET
    dateFrom = CASE WHEN NEW.dateFrom IS NULL OR NEW.dateFrom = '' THEN NEW.dateFrom
                    WHEN length(NEW.dateFrom) <= 10 THEN NEW.dateFrom || ' 00:00:00'
                    ELSE substr(NEW.dateFrom, 1, 10) || ' ' || replace(substr(NEW.dateFrom, 12), ' ', '0') END,
    dateTo   = CASE WHEN NEW.dateTo IS NULL OR NEW.dateTo = '' THEN NEW.dateTo
                    WHEN length(NEW.dateTo) <= 10 THEN NEW.dateTo || ' 00:00:00'
                    ELSE substr(NEW.dateTo, 1, 10) || ' ' || replace(substr(NEW.dateTo, 12), ' ', '0') END
  WHERE id = NEW.id;
END
;;
CREATE TRIGGER client_dates_update AFTER UPDATE OF dateFrom, dateTo ON client
BEGIN
  UPDATE client SET
    dateFrom = CASE WHEN NEW.dateFrom IS NULL OR NEW.dateFrom = '' THEN NEW.dateFrom
                    WHEN length(NEW.dateFrom) <= 10 THEN NEW.dateFrom || ' 00:00:00'
                    ELSE substr(NEW.dateFrom, 1, 10) || ' ' || replace(substr(NEW.dateFrom, 12), ' ', '0') END,
    dateTo   = CASE WHEN NEW.dateTo IS NULL OR NEW.dateTo = '' THEN NEW.dateTo
                    WHEN length(NEW.dateTo) <= 10 THEN NEW.dateTo || ' 00:00:00'
                    ELSE substr(NEW.dateTo, 1, 10) || ' ' || replace(substr(NEW.dateTo, 12), ' ', '0') END
  WHERE id = NEW.id;
END
;;
CREATE TABLE people_items (items TEXT)
;;
CREATE TABLE remark_items (items TEXT)
;;
CREATE TABLE addr_items (items TEXT)
;;
