function gen(n, ...) { for (local i = 0; i < n; i++) yield i + vargc; return vargv[0]; }
local g = gen(3, "a"); local s = ""; foreach (k, v in g) s += k + "=" + v; print(s + g.getstatus());
local t = newthread(function(a) { local b = suspend(a); return a + b + getstackinfos(1).line; });
print(t.call(2) + t.getstatus() + t.wakeup(3));
local w = [1].weakref(); local k = {r = w}; print(typeof w.ref() + k.r + collectgarbage());
class C </ tag = "c" /> { </ doc = 1 /> v = 2; function get() { return v; } }
local f = C().get.bindenv(C()); print(f() + f.pcall(this) + f.acall([this]) + C.getattributes("v").doc);
enabledebuginfo(true); setdebughook(function(e, s, l, n) {}); seterrorhandler(function(e) {});
try { resume g; } catch (e) { print(e); } setdebughook(null); enabledebuginfo(false);
