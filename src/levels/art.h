#pragma once
// The drawings and objects a level's scene is built of that vary with the
// level: shape parts, the details by the road, blocks, the closed street's
// sign, traffic cars, lights, ramp zones, kickers and overpasses. Metres in
// the object's frame, x towards the finish, y up; a colour is "#rrggbb[aa]"
// or [r, g, b, a] from 0 to 1.

#include <string>

#include <nlohmann/json.hpp>

namespace levels::art {

// The police car's origin above its wheels' bottom: the height of the
// scooter's origin at rest, so it waits level with the scooter.
inline constexpr double kPoliceLift = 0.17;

// v rounded to `digits` decimals, halves to even on the exact binary value
// (as the level data has always been rounded).
double round(double v, int digits);

nlohmann::json poly(nlohmann::json points, nlohmann::json color);
nlohmann::json circle(double x, double y, double radius, nlohmann::json color);
nlohmann::json line(nlohmann::json points, double width, nlohmann::json color);
// A copy of a part shifted by (dx, dy), its coordinates rounded to `digits`.
nlohmann::json moved(const nlohmann::json& part, double dx, double dy, int digits);

// A detail by the road by its name in a theme ("fence", "lamp", ...) with the
// theme's arguments for it (colours, sizes); empty for an unknown name.
nlohmann::json prop(const std::string& name, const nlohmann::json& args);
// A block's drawing, centred on its middle: w by h metres.
nlohmann::json blockParts(const std::string& look, double w, double h);
// A road-closed sign on the far pavement.
nlohmann::json barrierParts();

nlohmann::json carInstance(const std::string& kind, const std::string& name, double x, double y);
nlohmann::json lightInstance(const std::string& name, double x, double y);
// A zone over the road from x0 to x1 whose surface runs from height y0 to y1.
nlohmann::json rampInstance(const std::string& tag, const std::string& name, double x0, double x1,
                            double y0, double y1);
// A wooden jump ramp in the near lane, its foot at (x, y).
nlohmann::json kicker(const std::string& name, double x, double y, double length, double rise);
// A deck `deck` long, `height` over the road, reached by ramps `ramp` long; its foot at (x, y).
nlohmann::json overpass(const std::string& name, double x, double y, double ramp, double deck,
                        double height);

}  // namespace levels::art
