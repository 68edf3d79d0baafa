# 1,000,000 calls of a method that updates a field.
class Counter:
    def __init__(self):
        self.x = 0

    def add(self, i):
        self.x += i

def work():
    o = Counter()
    for i in range(1000000):
        o.add(i)
    return o.x
