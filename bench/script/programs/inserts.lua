-- 1,000,000 integer keys into a new table.
function work()
    local t = {}
    for i = 0, 999999 do t[i] = i end
    return #t
end
