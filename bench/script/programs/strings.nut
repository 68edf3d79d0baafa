// A text built from 1,000,000 pieces, the language's own way: appending to a string.
function work()
{
    local s = "";
    for (local i = 0; i < 1000000; i++)
        s += "ab";
    return s.len();
}
