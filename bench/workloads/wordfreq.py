# Word frequencies of generated text: lines split into words, counted in a dict, ranked.
seed = 31337


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


syllables = ["ka", "lo", "mi", "ne", "ru", "sa", "ti", "vo", "ze", "pa", "do", "fu"]
vocabulary = []
for _ in range(600):
    word = ""
    for _ in range(next_random(3), -2, -1):
        word += syllables[next_random(12)]
    vocabulary.append(word)


# A sentence of twelve words, capitalised, with a few commas and a full stop.
def sentence():
    line = ""
    for n in range(12):
        word = vocabulary[next_random(next_random(600) + 1)]
        if n == 0:
            word = word[:1].upper() + word[1:]
        else:
            line += " "
        line += word
        if n < 11 and next_random(10) == 0:
            line += ","
    return line + "."


counts = {}
for _ in range(120000):
    for word in sentence().lower().split():
        word = word.rstrip(",.")
        counts[word] = counts.get(word, 0) + 1

# Rank: most frequent first, ties in alphabetical order.
ranked = sorted(counts, key=lambda w: (-counts[w], w))
print(f"{sum(counts.values())} words, {len(counts)} distinct")
for word in ranked[:12]:
    print(f"{word} {counts[word]}")
