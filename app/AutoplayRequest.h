#pragma once
// The bot asked in JSON, for a page or a web worker of the browser build (a level studio) as
// for the desktop: a request names the levels and seeds to play and gets back the JSON object
// `huddle autoplay --json` prints for the same options.
//
//   {"levels": [2, 5],            catalogue indices (every level when left out), or
//    "level": {...},              a level's own JSON (as in assets/levels/), played alone as
//    "name": "Draft",             level 0 of a catalogue of its own, under this name
//    "runs": 5, "seed": 1,        run r of a level plays with seed + r (5 runs from seed 1)
//    "policy": "greedy",          or "random"
//    "shard": "3/8"}              only the third of eight slices of those runs, answered with
//                                 the part `huddle autoplay --shard 3/8` writes
//
//   {"level": {...}, "name": ...,  (or "levels", or neither) the catalogue the parts played,
//    "parts": [...],              parts answered to "shard" requests, joined into the report
//    "workers": 4,                the whole plan played in one go gives; optionally the
//    "wall_seconds": 12.5}        report's workers and wall time, when the parts were played
//                                 one after another on the same workers
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

// Plays the request's runs (`jobs` at once, as AutoplayOptions::jobs) and writes the report on
// `out`. Exit code as Autoplayer::Run; 2 with one error line naming the field when the request
// is not one.
int RunAutoplayRequest(const nlohmann::json& request, int jobs, std::ostream& out);

// The same from and to text, for the browser: the report, or {"error": "..."} with the error
// lines when there is none.
std::string AutoplayRequestText(const std::string& request, int jobs);
