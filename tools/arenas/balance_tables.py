#!/usr/bin/env python3
"""Reads batches of `skidlark simulate --json` (one file per level and seed range, one match a
line) and prints the balance tables of docs/journal/balance.md: per level the lengths, the
outs, the openings, stalls, the player's car, the boss fights, the falling tiles, the car
types, and for races the times, medals and finishers; then the weapons over all files.
    python3 tools/arenas/balance_tables.py FILE.jsonl [FILE.jsonl ...]
"""
import collections
import json
import math
import os
import statistics
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEAPONS = {"hammer": "bonus_hammer", "gun": "bonus_gun", "ball": "bonus_ball", "landmine": "bonus_landmine",
           "fire": "bonus_fire"}
HEX_FIRST_DROP = 12 + 5 + 0.5 + 0.25  # the first tile is picked at 12 s and gone 5.75 s later
HEX_FLOOR_R = 33.0                     # the tiles cover at least this radius; the rim lies beyond


def settings():
    with open(os.path.join(ROOT, "content", "progression", "settings.json")) as f:
        return json.load(f)


def pay(m, rank):
    """Coins the player's car earned: its position's and kills' coins scaled by the rank (as
    ProgressionManager::RankPay does) and the boss kill's."""
    s = settings()
    p = next(c for c in m["cars"] if c["player"])
    coins = 0
    for row in reversed(s["CoinsPerPosition"]):
        if row["Position"] < m["player_position"]:
            break
        coins = row["Coins"]
    factor = min(2.0, 1.0 + 0.05 * max(0, rank - 1)) if isinstance(rank, int) else 1.0
    return round(coins * factor) + round(s["CoinsPerKill"] * factor) * p["kills"] + \
        (s["CoinsPerBossKill"] if m.get("boss_killed") else 0)


def median(v):
    return statistics.median(v) if v else float("nan")


def level_data(lid):
    try:
        with open(os.path.join(ROOT, "content", "levels", lid + ".json")) as f:
            return json.load(f)
    except OSError:
        return {}


def fight_end(m):
    """Game seconds from the start to the decision of the fight itself (not the boss's)."""
    end = m["length"] - (m.get("boss_length", 0.0) if m.get("boss_fight") else 0.0)
    return end - 2.0


def stalled(m, cars_at_least=4, span=60.0):
    outs = sorted(c["time_out"] for c in m["cars"] if c["out"] in ("wreck", "fall") and c["time_out"] >= 0)
    alive, t0 = len(m["cars"]), 0.0
    end = fight_end(m)
    for t in outs + [end]:
        t = min(t, end)
        if alive >= cars_at_least and t - t0 >= span:
            return True
        t0 = t
        alive -= 1
    return False


def seeds_of(ms):
    return "%d-%d" % (ms[0]["seed"], ms[-1]["seed"]) if ms else "-"


def rank_of(path):
    """The rank in a file name written as LEVEL_rRANK_sSEED..., else "?"."""
    for part in os.path.basename(path).split("_"):
        if part.startswith("r") and part[1:].isdigit():
            return int(part[1:])
    return "?"


def fights(lid, ms, out, rank="?"):
    cars = [c for m in ms for c in m["cars"]]
    wrecks = sum(c["out"] == "wreck" for c in cars)
    falls = sum(c["out"] == "fall" for c in cars)
    lengths = [fight_end(m) + 2.0 for m in ms]
    early = sum(1 for c in cars if c["out"] in ("wreck", "fall") and 0 <= c["time_out"] < 10.0)
    early_falls = sum(1 for c in cars if c["out"] == "fall" and 0 <= c["time_out"] < 10.0)
    players = [c for m in ms for c in m["cars"] if c["player"]]
    p_early = sum(1 for c in players if c["out"] in ("wreck", "fall") and 0 <= c["time_out"] < 10.0)
    n = len(ms[0]["cars"]) if ms else 0
    bottom = sum(1 for m in ms for c in m["cars"] if c["player"] and c["position"] > n / 2.0)
    wins = sum(1 for m in ms for c in m["cars"] if c["player"] and c["position"] == 1)
    pkills = sum(c["kills"] for c in players)
    stalls = sum(stalled(m) for m in ms)
    p_falls = sum(1 for c in players if c["out"] == "fall" and 0 <= c["time_out"] < 10.0)
    row = {"level": lid, "rank": rank, "seeds": seeds_of(ms), "matches": len(ms), "cars": len(cars), "wrecks": wrecks, "falls": falls,
           "wreck%": round(100.0 * wrecks / max(1, wrecks + falls)),
           "len": "%.0f / %.0f / %.0f" % (min(lengths), median(lengths), max(lengths)),
           "out<10s": "%d (%.1f %%)" % (early, 100.0 * early / max(1, len(cars))), "falls<10s": early_falls,
           "player out<10s (falls)": "%d (%d)" % (p_early, p_falls), "stalls": stalls, "time_up": sum(m.get("time_up", False) for m in ms),
           "player wins": wins, "player bottom half": bottom, "player kills": pkills,
           "pay / match": round(statistics.mean(pay(m, rank) for m in ms))}
    out["fights"].append(row)
    # The boss fights that followed won fights.
    bf = [m for m in ms if m.get("boss_fight")]
    if bf:
        out["boss"].append({"level": lid, "rank": rank, "seeds": seeds_of(ms), "kind": "after a won fight", "fights": len(bf),
                            "killed": sum(m["boss_killed"] for m in bf),
                            "median s": round(median([m["boss_length"] for m in bf]))})
    # Falling tiles: where and when the cars fell.
    if lid == "arena_hextiles":
        tile = edge = before = 0
        for c in cars:
            if c["out"] != "fall":
                continue
            x, _, z = c.get("out_at", c["where"])
            if math.hypot(x, z) < HEX_FLOOR_R:
                tile += 1
            else:
                edge += 1
            if c["time_out"] < HEX_FIRST_DROP:
                before += 1
        out["hex"].append({"level": lid, "rank": rank, "seeds": seeds_of(ms), "matches": len(ms), "falls through tiles": tile, "over the edge": edge,
                           "falls before the first drop": before,
                           "wrecks before the first drop": sum(1 for c in cars if c["out"] == "wreck"
                                                               and c["time_out"] < HEX_FIRST_DROP)})
    # Car types of the computer cars: entries and wins (the car placed first). The player's
    # car, always the starter car driven by another driver, is left out.
    entries, won = collections.Counter(), collections.Counter()
    for m in ms:
        for c in m["cars"]:
            if c["player"]:
                continue
            entries[c.get("car", "?")] += 1
            if c["position"] == 1:
                won[c.get("car", "?")] += 1
    total_e, total_w = sum(entries.values()), sum(won.values())
    if not total_e:
        return
    worst = 0.0
    for k in entries:
        share = entries[k] / total_e
        ratio = (won[k] / max(1, total_w)) / share
        worst = max(worst, ratio)
    out["cars"].append({"level": lid, "rank": rank, "seeds": seeds_of(ms), "types": " ".join("%s %d/%d" % (k.replace("car_", ""), won[k], entries[k])
                                                        for k in sorted(entries)),
                        "highest wins / share": round(worst, 2)})
    if lid == "arena_football":
        goals = sum(m.get("goals", 0) for m in ms)
        credited = sum(m.get("goals_credited", 0) for m in ms)
        blast = sum(c["kills_by"].get("goal", 0) for m in ms for c in m["cars"])
        hurt = sum(1 for m in ms if m.get("goals", 0))
        out["football"].append({"level": lid, "rank": rank, "seeds": seeds_of(ms), "matches": len(ms), "goals": goals,
                                "goals per match": round(goals / len(ms), 2), "credited to the scorer": credited,
                                "matches with a goal": hurt, "cars wrecked by a goal blast": blast})


def races(lid, ms, out, rank="?"):
    lv = level_data(lid)
    b, s, g = lv.get("BronzeRaceTime", 0), lv.get("SilverRaceTime", 0), lv.get("GoldRaceTime", 0)
    best, ptimes = [], []
    no_finisher = 0
    for m in ms:
        times = [c["race_time"] for c in m["cars"] if not c["player"] and c["race_time"] > 0]
        if times:
            best.append(min(times))
        p = next(c for c in m["cars"] if c["player"])
        if p["race_time"] > 0:
            ptimes.append(p["race_time"])
        if not any(c["race_time"] > 0 for c in m["cars"]):
            no_finisher += 1
    n = len(ms)
    wrecks = sum(c["out"] == "wreck" for m in ms for c in m["cars"])
    mine_wrecks = sum(c["kills_by"].get("landmine", 0) for m in ms for c in m["cars"])
    out["races"].append({
        "level": lid, "rank": rank, "seeds": seeds_of(ms), "races": n, "medals b/s/g": "%d/%d/%d" % (b, s, g),
        "best computer min/med/max": "%.1f / %.1f / %.1f" % (min(best), median(best), max(best)) if best else "-",
        "best computer beats gold": "%d/%d" % (sum(t <= g for t in best), n),
        "player min/med/max": "%.1f / %.1f / %.1f" % (min(ptimes), median(ptimes), max(ptimes)) if ptimes else "-",
        "player bronze": "%d/%d" % (sum(t <= b for t in ptimes), n),
        "player silver": "%d/%d" % (sum(t <= s for t in ptimes), n),
        "player gold": "%d/%d" % (sum(t <= g for t in ptimes), n),
        "player wins": sum(1 for m in ms for c in m["cars"] if c["player"] and c["position"] == 1),
        "no finisher": no_finisher, "wrecks": wrecks, "pay / race": round(statistics.mean(pay(m, rank) for m in ms)), "mine wrecks / race": round(mine_wrecks / max(1, n), 2)})


def weapons(all_ms, out):
    kills, picks = collections.Counter(), collections.Counter()
    for m in all_ms:
        for c in m["cars"]:
            for w, k in c["kills_by"].items():
                kills[w] += k
            for bid, k in c.get("bonus_kinds", {}).items():
                picks[bid] += k
    rates = {}
    for w, bid in WEAPONS.items():
        if picks[bid]:
            rates[w] = kills[w] / picks[bid]
    med = median(list(rates.values()))
    for w, bid in WEAPONS.items():
        out["weapons"].append({"weapon": w, "pickups": picks[bid], "kills": kills[w],
                               "kills / pickup": round(rates.get(w, 0.0), 3),
                               "against the median kind": round(rates.get(w, 0.0) / med, 2) if med else "-"})
    out["weapons"].append({"weapon": "ram (incl. shield, size)", "pickups": "-", "kills": kills["ram"],
                           "kills / pickup": "-", "against the median kind": "-"})


def table(rows):
    if not rows:
        return ""
    keys = list(rows[0].keys())
    s = "| " + " | ".join(keys) + " |\n|" + "---|" * len(keys) + "\n"
    for r in rows:
        s += "| " + " | ".join(str(r.get(k, "")) for k in keys) + " |\n"
    return s


def main(paths):
    out = collections.defaultdict(list)
    all_ms = []
    for p in paths:
        with open(p) as f:
            ms = [json.loads(l) for l in f if l.startswith("{")]
        ms = [m for m in ms if "cars" in m]
        if not ms:
            continue
        all_ms += ms
        lid = ms[0]["level"]
        boss_only = all(m.get("boss_fight") for m in ms) and "--boss" in p
        if ms[0]["mode"] == "race":
            races(lid, ms, out, rank_of(p))
        elif boss_only:
            out["boss"].append({"level": lid, "rank": rank_of(p), "seeds": seeds_of(ms), "kind": "--boss", "fights": len(ms),
                                "killed": sum(m["boss_killed"] for m in ms),
                                "median s": round(median([m["boss_length"] for m in ms]))})
        else:
            fights(lid, ms, out, rank_of(p))
    if not any("--boss" in p for p in paths):
        weapons(all_ms, out)
    for k in ("fights", "hex", "boss", "cars", "football", "races", "weapons"):
        if out[k]:
            print("### " + k + "\n")
            print(table(out[k]))


if __name__ == "__main__":
    main(sys.argv[1:])
