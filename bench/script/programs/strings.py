# A text built from 1,000,000 pieces, the language's own way: a list of pieces, then one join.
def work():
    parts = []
    for i in range(1000000):
        parts.append("ab")
    s = "".join(parts)
    return len(s)
