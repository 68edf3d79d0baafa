-- A chat log in the client's schema: two closed sessions and one left open, chat lines with
-- colour spans, spoken lines, and a line of a type the client does not show.
CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, ts INTEGER NOT NULL, ts_end INTEGER,
    name TEXT NOT NULL, args TEXT NOT NULL);
CREATE TABLE actions (id INTEGER PRIMARY KEY AUTOINCREMENT, session INTEGER NOT NULL REFERENCES sessions (id)
    ON UPDATE CASCADE ON DELETE CASCADE, ts INTEGER NOT NULL, type TEXT NOT NULL, args TEXT NOT NULL);
CREATE INDEX actions_session_index ON actions (session);
INSERT INTO sessions (ts, ts_end, name, args) VALUES (1700000000, 1700003600, 'Aldric', '{ }');
INSERT INTO sessions (ts, ts_end, name, args) VALUES (1700100000, NULL, 'Brennä', '{ }');
INSERT INTO sessions (ts, ts_end, name, args) VALUES (1700200000, 1700200001, '', '{ }');
INSERT INTO actions (session, ts, type, args) VALUES (1, 1700000010, 'chat',
    '{"c":[{"c":"#ff0000","l":5,"s":0}],"m":"Hello there"}' || char(10));
INSERT INTO actions (session, ts, type, args) VALUES (1, 1700000020, 'say', '{"m":"Well met"}' || char(10));
INSERT INTO actions (session, ts, type, args) VALUES (2, 1700100010, 'emote', '{"m":"waves"}');
INSERT INTO actions (session, ts, type, args) VALUES (2, 1700100020, 'chat', 'not json');
INSERT INTO actions (session, ts, type, args) VALUES (3, 1700200000, 'chat', '{"m":5,"c":"x"}');
