-- A job waiting for the simulated test set's handset (IMEI 490154203237518,
-- a Telvaro T-200 Classic in the bundled Imei.Ref), so that the unit it
-- registers has job details and its warranty claim form can be written.
-- SQL that SQLite and PostgreSQL both take:
--   sqlite3 kestrova.db < sample-jobs.sql
INSERT INTO jobs (NAME, ADDRESS, TELEPHONE, IMEI, MSN, PURCHASEDATE, PROOFOFPURCHASE,
                  PROBLEM, DATECODE, JOBNUMBER, DATERECEIVED, WARRANTYSTATUS, WARRANTYREF,
                  CONTRACTREF, CENTRECODE)
  VALUES ('A. Newcomer', '5 Sample Road, Testford', '01632 960123', '490154203237518',
          'MSN-0001', '01/02/2026', 'Receipt', 'No power', '2601', 'J1001', '14/12/2026', 1,
          'W-1001', '', 'C01');
