-- 1,000,000 calls of a method that updates a field.
Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({x = 0}, Counter) end
function Counter:add(i) self.x = self.x + i end

function work()
    local o = Counter.new()
    for i = 0, 999999 do o:add(i) end
    return o.x
end
