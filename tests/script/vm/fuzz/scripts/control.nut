local t = {a = 1, b = [1, 2, 3]}; t.c <- "x";
foreach (k, v in t) { switch (typeof v) { case "integer": print(v); break; default: print(k); } }
for (local i = 0; i < 3; i++) { try { if (i % 2) throw i; } catch (e) { print(e); continue; } }
local f = function(y) : (t) { return t.a + y; }; print(format("%d %5.2f %s", f(1), 2.5, strip(" s ")));
