-- The real SQLite seed of the art database fuzzer, in the client's table layout; the build runs it
-- through the sqlite3 shell (src/media/art/ArtDatabaseFuzzer.cmake).
PRAGMA page_size = 512;
CREATE TABLE entries(id INTEGER PRIMARY KEY, fixed_id INTEGER, description TEXT);
CREATE TABLE entry_files(id INTEGER, filename TEXT, width INTEGER, height INTEGER);
CREATE TABLE entry_special_behaviors(entry_id INTEGER, behavior_type TEXT, behavior_properties TEXT,
    behavior_variants TEXT);
CREATE TABLE tags(id INTEGER, name TEXT, category TEXT, hint TEXT);
CREATE TABLE entry_tags(entry_id INTEGER, tag_id INTEGER);
INSERT INTO entries VALUES (1, 3005, 'troll'), (2, 10, 'stone wall'), (3, 11, NULL);
INSERT INTO entry_files VALUES (1, 'ArtDir/3/5.pc1', 40, 50), (2, ' Walls/stone.pc1 ', 32, 48),
    (3, 'w.pc1', NULL, 4);
INSERT INTO entry_special_behaviors VALUES
    (2, 'wall-light', '{"radius": 4, "r": 1, "g": 0.5, "b": 0, "dir": 17}', '1,2'),
    (2, 'wall-stair', '{"b": 1, "t": 2}', ''), (3, 'ground-speed', '{"speed": 0.5}', NULL),
    (3, 'ground-water', NULL, NULL);
INSERT INTO tags VALUES (7, 'Trees', 'Nature', 'all'), (8, 'Walls', NULL, 'wall,stone');
INSERT INTO entry_tags VALUES (1, 7), (2, 8), (2, 7), (9, 8);
