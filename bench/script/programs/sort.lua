-- Sorting a copy of 1,000,000 pseudo-random integers (the same sequence in every language).
data = {}
local x = 12345
for i = 1, 1000000 do
    x = (x * 1103515245 + 12345) & 0x7fffffff
    data[i] = x
end

function work()
    local a = table.move(data, 1, #data, 1, {})
    table.sort(a)
    return a[1]
end
