// Route: the short script the autopilot plays a level from. One command a line, cells as "x y"
// (columns and rows from 0; a fraction such as 5.5 stands between two cells), '#' comments:
//   walk X Y [X Y ...]    walk through the cells in order, stopping on each
//   push X Y to X2 Y2     push the barrel on (X, Y) straight to (X2, Y2), or until a hole takes it
//   wait N                stand still for N steps
//   save N                save point N was just touched; the rest must also win from a retry there
//   shot X Y              wait until the shooter on (X, Y) fires and that arrow has hit something
// Read by record-replay and verify-levels.
#ifndef ROUTE_H
#define ROUTE_H

#include <string>
#include <vector>

enum RouteOp { RouteOp_Walk, RouteOp_Push, RouteOp_Wait, RouteOp_Save, RouteOp_Shot };

struct RouteCmd {
    RouteOp op;
    std::vector<float> args;  // cells for walk, push and shot, the count for wait and save
    int line;
};

// Parses route text; errors read "name:line: what". Returns 1 on success.
int Route_Parse(const std::string& text, const std::string& name, std::vector<RouteCmd>* cmds,
                std::string* err);
int Route_Load(const std::string& path, std::vector<RouteCmd>* cmds, std::string* err);

#endif
