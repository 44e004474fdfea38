/*
 * Turns route text into a list of commands, stopping at the first bad line. Route_Load reads the
 * file and Route_Parse splits it into lines and words; the first word selects the operation, and
 * the rest are checked and stored as numbers. Helpers describe a failure in `why`, and Route_Parse
 * puts the file name and line number in front. Pilot_Command indexes the arguments without
 * checking their count, so the word counts enforced here matter.
 */
#include "Route.h"

#include <cstdlib>
#include <sstream>

#include "Replay.h"

static constexpr float ROUTE_MAX_CELL = 512.0f;  // a level row holds no more

static int Route_Number(const std::string& word, float max, float* out, std::string* why) {
    char* end = nullptr;
    float v = strtof(word.c_str(), &end);
    // The whole word must be used up, so "12x" fails. The range test is negated so that NaN, which
    // fails every comparison, is refused as well.
    if (word.empty() || *end != '\0' || !(v >= 0.0f && v < max)) {
        *why = "\"" + word + "\" is not a number from 0 below " + std::to_string(static_cast<int>(max));
        return 0;
    }
    *out = v;
    return 1;
}

// The numbers of words[first..]: whole counts for wait and save, cells for walk, push and shot.
static int Route_Numbers(const std::vector<std::string>& words, size_t first, RouteCmd* cmd,
                         std::string* why) {
    int whole = cmd->op == RouteOp_Wait || cmd->op == RouteOp_Save;
    for (size_t i = first; i < words.size(); i++) {
        float v;
        if (!Route_Number(words[i], whole ? 100000.0f : ROUTE_MAX_CELL, &v, why)) return 0;
        // The round trip through int exposes fractions: 2.5 comes back as 2 and is refused. The
        // limit checked above keeps the cast in range.
        if (whole && (v != static_cast<float>(static_cast<int>(v)) || v < 1.0f)) {
            *why = "\"" + words[i] + "\" is not a count of 1 or more";
            return 0;
        }
        cmd->args.push_back(v);
    }
    return 1;
}

static int Route_ParsePush(const std::vector<std::string>& words, RouteCmd* cmd, std::string* why) {
    if (words.size() != 6 || words[3] != "to") {
        *why = "want \"push X Y to X2 Y2\"";
        return 0;
    }
    // Leaving out "to" makes the arguments x, y, x2, y2, the order in which the checks below and
    // the pilot read them.
    std::vector<std::string> nums = {words[1], words[2], words[4], words[5]};
    if (!Route_Numbers(nums, 0, cmd, why)) return 0;
    const std::vector<float>& a = cmd->args;
    // Exactly one coordinate may differ. (3, 4) to (3, 7) passes; a diagonal changes both and the
    // same cell changes neither, so both are refused. This also keeps the push length that the
    // pilot divides by above zero.
    if ((a[0] != a[2]) == (a[1] != a[3])) {
        *why = "a push goes along one row or one column, to another cell";
        return 0;
    }
    return 1;
}

static int Route_ParseLine(const std::vector<std::string>& words, RouteCmd* cmd, std::string* why) {
    const std::string& op = words[0];
    if (op == "push") {
        cmd->op = RouteOp_Push;
        return Route_ParsePush(words, cmd, why);
    }
    if (op == "walk") {
        cmd->op = RouteOp_Walk;
        // The command word plus whole pairs makes an odd count: "walk 1 2 3 4" is five words.
        if (words.size() < 3 || words.size() % 2 == 0) {
            *why = "want \"walk X Y [X Y ...]\"";
            return 0;
        }
        return Route_Numbers(words, 1, cmd, why);
    }
    if (op == "shot") {
        cmd->op = RouteOp_Shot;
        if (words.size() != 3) {
            *why = "want \"shot X Y\"";
            return 0;
        }
        return Route_Numbers(words, 1, cmd, why);
    }
    if (op == "wait" || op == "save") {
        cmd->op = op == "wait" ? RouteOp_Wait : RouteOp_Save;
        if (words.size() != 2) {
            *why = "want \"" + op + " N\"";
            return 0;
        }
        return Route_Numbers(words, 1, cmd, why);
    }
    *why = "\"" + op + "\" is not a command (want walk, push, wait, save or shot)";
    return 0;
}

int Route_Parse(const std::string& text, const std::string& name, std::vector<RouteCmd>* cmds,
                std::string* err) {
    cmds->clear();
    std::istringstream in(text);
    int lineno = 0;
    for (std::string line; std::getline(in, line);) {
        lineno++;
        std::vector<std::string> words = Replay_Words(line);
        if (words.empty()) continue;
        // The operation here is a placeholder that Route_ParseLine replaces; the line number stays
        // with the command for the pilot's messages.
        RouteCmd cmd = {RouteOp_Wait, {}, lineno};
        std::string why;
        if (!Route_ParseLine(words, &cmd, &why)) {
            *err = name + ":" + std::to_string(lineno) + ": " + why;
            return 0;
        }
        cmds->push_back(cmd);
    }
    return 1;
}

int Route_Load(const std::string& path, std::vector<RouteCmd>* cmds, std::string* err) {
    std::string text;
    // A failed read skips the parse and leaves *cmds as it was, while a failed parse leaves the
    // commands before the bad line in it.
    return Replay_ReadText(path, &text, err) && Route_Parse(text, path, cmds, err);
}
