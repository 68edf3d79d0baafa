// Sorting a copy of 1,000,000 pseudo-random integers (the same sequence in every language).
data <- array(1000000);
local x = 12345;
for (local i = 0; i < 1000000; i++)
{
    x = (x * 1103515245 + 12345) & 0x7fffffff;
    data[i] = x;
}

function work()
{
    local a = clone data;
    a.sort();
    return a[0];
}
