# A sales report: generated monthly figures totalled and laid out in padded, formatted columns.
seed = 5551212


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


def money(cents):
    return f"{cents // 100:,}.{cents % 100:02d}"


# A share in tenths of a percent, rounded: "12.3%".
def percent(part, whole):
    tenths = int(part * 1000 / whole + 0.5)
    return f"{tenths // 10}.{tenths % 10}%"


months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
syllables = ["an", "bel", "cor", "dia", "ed", "fin", "gar", "hol", "isa", "jon", "kel", "lu"]
people = 400
names = []
for _ in range(people):
    name = "".join(syllables[next_random(12)] for _ in range(2 + next_random(2)))
    names.append(name[:1].upper() + name[1:])


def report(sales):
    totals = [sum(row) for row in sales]
    grand = sum(totals)
    lines = [f"{'Name':<16}{'Total':>18}{'Best':>6}{'Share':>8}", "-" * 48]
    for name, row, total in zip(names, sales, totals):
        best = max(range(12), key=lambda m: (row[m], -m))
        lines.append(f"{name:<16}{money(total):>18}{months[best]:>6}{percent(total, grand):>8}")
    lines.append(f"{'All':<16}{money(grand):>18}")
    return "\n".join(lines) + "\n"


sales = [[0] * 12 for _ in range(people)]
characters = 0
text = ""
for _ in range(800):
    for row in sales:
        for m in range(12):
            row[m] = next_random(5000000)
    text = report(sales)
    characters += len(text)
print(text[:49 * 6 - 1])
print(text[-35:-1])
print(f"{characters} characters")
