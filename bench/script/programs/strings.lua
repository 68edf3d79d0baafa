-- A text built from 1,000,000 pieces, the language's own way: a table of pieces, then one concat.
function work()
    local parts = {}
    for i = 1, 1000000 do parts[i] = "ab" end
    local s = table.concat(parts)
    return #s
end
