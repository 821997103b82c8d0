digits = "0123456789"
total = 0
for rnd in range(60000):
    text = ""
    for k in range(100):
        d = (k + rnd) % 10
        text = text + "w" + digits[d:d + 1] + " "
    text = text.replace("w7", "seven")
    pos = 0
    found = 0
    while True:
        pos = text.find("seven", pos)
        if pos < 0:
            break
        found += 1
        pos += 5
    total += found + len(text[50:80]) + text.find("w3 w4")
print(total)
