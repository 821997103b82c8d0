# Orders as CSV text with quoted fields: lines generated, read with the csv module, parsed and summed.
import csv

seed = 99991


def next_random(limit):
    global seed
    seed = seed * 16807 % 2147483647
    return seed % limit


surnames = ["Smith", "Jones", "Garcia", "Novak", "Kowalski", "Jensen", "Rossi", "Dubois"]
given = ["Anna", "Ben", "Carla", "Dev", "Eva", "Frank", "Gita", "Hugo"]
regions = ["north", "south", "east", "west", "central"]
products = ["bolt", "nut", "washer", "gear", "spring", "hinge"]


def order_line(order_id):
    cents = 50 + next_random(5000)
    name = f"{surnames[next_random(8)]}, {given[next_random(8)]}"
    region = regions[next_random(5)]
    product = products[next_random(6)]
    quantity = 1 + next_random(20)
    return f'{order_id},"{name}",{region},{product},{quantity},{cents // 100}.{cents % 100:02d}'


def money(cents):
    return f"{cents // 100}.{cents % 100:02d}"


lines = [order_line(order_id) for order_id in range(1, 300001)]
orders = dict.fromkeys(regions, 0)
units = dict.fromkeys(regions, 0)
revenue = dict.fromkeys(regions, 0)
smiths = longest = 0
for fields in csv.reader(lines):
    region = fields[2]
    quantity = int(fields[4])
    cents = int(float(fields[5]) * 100 + 0.5)
    orders[region] += 1
    units[region] += quantity
    revenue[region] += quantity * cents
    if fields[1].startswith("Smith,"):
        smiths += 1
    longest = max(longest, len(fields[1]))
for region in regions:
    print(f"{region}: {orders[region]} orders, {units[region]} units, {money(revenue[region])}")
print(f"Smiths {smiths}, longest name {longest}")
