// 1,000,000 calls of a method that updates a field.
class Counter
{
    x = 0;
    function add(i) { x += i; }
}

function work()
{
    local o = Counter();
    for (local i = 0; i < 1000000; i++)
        o.add(i);
    return o.x;
}
