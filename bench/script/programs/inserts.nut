// 1,000,000 integer keys into a new table.
function work()
{
    local t = {};
    for (local i = 0; i < 1000000; i++)
        t[i] <- i;
    return t.len();
}
