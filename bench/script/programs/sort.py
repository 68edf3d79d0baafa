# Sorting a copy of 1,000,000 pseudo-random integers (the same sequence in every language).
data = []
x = 12345
for i in range(1000000):
    x = (x * 1103515245 + 12345) & 0x7fffffff
    data.append(x)

def work():
    a = data[:]
    a.sort()
    return a[0]
