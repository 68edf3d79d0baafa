# 1,000,000 integer keys into a new dictionary.
def work():
    t = {}
    for i in range(1000000):
        t[i] = i
    return len(t)
