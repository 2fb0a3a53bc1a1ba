// The control port's cost per request on a small document and on a large one,
// side by side in one run: the bundled production as it is, and the same with
// 100,000 more clips on its movie (none active). "get", "set" and "key" act on
// one node, and "add", "connect" and "remove" on one new node and one slot, so
// they must cost about the same on both; the last column is the ratio. Runs without OpenGL: texture and mesh payloads are left unmade, which
// the requests here never read.
//
//   cadence-port-bench [PRODUCTION_FOLDER] [EXTRA_CLIPS]
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/LoadDocument.h"
#include "edit/ControlDispatcher.h"
#include "edit/StillTransport.h"
#include "edit/EditSession.h"

namespace {


// The document with extra clips appended to its movie's "clips".
std::string WithClips(const std::string& text, int extra) {
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    rapidjson::Value& nodes = document["nodes"];
    auto& allocator = document.GetAllocator();
    int next = 0;
    rapidjson::Value* movie = nullptr;
    for (rapidjson::Value& element : nodes.GetArray()) {
        next = std::max(next, element["id"].GetInt() + 1);
        if (std::string(element["node"].GetString()) == "Movie") movie = &element;
    }
    rapidjson::Value& clips = (*movie)["slots"]["clips"];
    for (int i = 0; i < extra; ++i, ++next) {
        rapidjson::Value clip(rapidjson::kObjectType);
        clip.AddMember("node", "Clip", allocator);
        clip.AddMember("id", next, allocator);
        rapidjson::Value slots(rapidjson::kObjectType);
        rapidjson::Value start(rapidjson::kObjectType);
        start.AddMember("default", 100000.0 + i, allocator);
        slots.AddMember("Start time", start, allocator);
        clip.AddMember("slots", slots, allocator);
        nodes.PushBack(clip, allocator);
        clips.PushBack(next, allocator);
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return buffer.GetString();
}

struct Costs {
    double getUs = 0, setUs = 0, keyUs = 0;
    double addUs = 0, connectUs = 0, removeUs = 0;
};

// The time of one request, in microseconds, refusing to go on after a refusal.
double Timed(ControlDispatcher& port, const std::string& line) {
    const auto start = std::chrono::steady_clock::now();
    const std::string reply = port.Handle(line);
    const std::chrono::duration<double, std::micro> spent =
        std::chrono::steady_clock::now() - start;
    if (reply.find("\"ok\":true") == std::string::npos) {
        std::fprintf(stderr, "refused: %s: %s\n", line.c_str(), reply.c_str());
        std::exit(1);
    }
    return spent.count();
}

// A node added, connected to a slot of the production and removed, count
// times over: the fastest of each kind's rounds, per request.
void MeasureStructure(ControlDispatcher& port, int32_t firstId, int32_t vectorId, Costs& costs) {
    costs.addUs = costs.connectUs = costs.removeUs = 1e30;
    for (int round = 0; round < 5; ++round) {
        double add = 0, connect = 0, remove = 0;
        const int count = 200;
        for (int i = 0; i < count; ++i) {
            const std::string id = std::to_string(firstId + round * count + i);
            add += Timed(port, R"({"do": "add", "node": "Float", "id": )" + id + "}");
            connect += Timed(port, R"({"do": "connect", "from": )" + id + R"(, "to": )" +
                                       std::to_string(vectorId) + R"(, "slot": "X"})");
            remove += Timed(port, R"({"do": "remove", "ids": [)" + id + "]}");
        }
        costs.addUs = std::min(costs.addUs, add / count);
        costs.connectUs = std::min(costs.connectUs, connect / count);
        costs.removeUs = std::min(costs.removeUs, remove / count);
    }
}

// The fastest of several rounds of count requests each, per request.
double PerRequest(ControlDispatcher& port, const std::vector<std::string>& lines) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& line : lines)
            if (port.Handle(line).find("\"ok\":true") == std::string::npos) {
                std::fprintf(stderr, "refused: %s\n", line.c_str());
                std::exit(1);
            }
        const std::chrono::duration<double, std::micro> spent =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count() / static_cast<double>(lines.size()));
    }
    return best;
}

Costs Measure(const std::string& text) {
    std::vector<DocumentNode> loaded;
    LoadDocumentNodes(text.c_str(), loaded);
    DocumentModel model;
    model.Adopt(std::move(loaded));
    int floatId = -1, splineId = -1, vectorId = -1, largestId = 0;
    rapidjson::Document parsed;
    parsed.Parse(text.c_str(), text.size());
    for (const rapidjson::Value& element : parsed["nodes"].GetArray()) {
        const std::string kind = element["node"].GetString();
        if (kind == "Float" && floatId < 0) floatId = element["id"].GetInt();
        if (kind == "Float Spline" && splineId < 0) splineId = element["id"].GetInt();
        if (kind == "Floats To Vec3" && vectorId < 0) vectorId = element["id"].GetInt();
        largestId = std::max(largestId, element["id"].GetInt());
    }
    EditSession session;
    session.Attach(&model);
    StillTransport transport;
    ControlDispatcher port(session, transport);
    const int count = 2000;
    std::vector<std::string> gets, sets, keys;
    for (int i = 0; i < count; ++i) {
        gets.push_back(R"({"do": "get", "id": )" + std::to_string(floatId) + "}");
        sets.push_back(R"({"do": "set", "id": )" + std::to_string(floatId) + R"(, "value": )" +
                       std::to_string(i % 7) + "}");
        keys.push_back(R"({"do": "key", "id": )" + std::to_string(splineId) +
                       R"(, "component": "noise", "time": )" + std::to_string(i % 16) +
                       R"(, "value": )" + std::to_string(i % 5) + "}");
    }
    Costs costs;
    costs.getUs = PerRequest(port, gets);
    costs.setUs = PerRequest(port, sets);
    costs.keyUs = PerRequest(port, keys);
    MeasureStructure(port, largestId + 1, vectorId, costs);
    session.Detach();
    model.Free();
    return costs;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "production";
    const int extra = argc > 2 ? std::atoi(argv[2]) : 100000;
    std::ifstream file(folder + "/demo.vtr", std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Cannot read %s/demo.vtr\n", folder.c_str());
        return 1;
    }
    std::ostringstream text;
    text << file.rdbuf();
    const Costs small = Measure(text.str());
    const Costs large = Measure(WithClips(text.str(), extra));
    std::printf("request  bundled (us)  with %d clips (us)  ratio\n", extra);
    const std::pair<const char*, double Costs::*> rows[] = {
        {"get", &Costs::getUs}, {"set", &Costs::setUs},         {"key", &Costs::keyUs},
        {"add", &Costs::addUs}, {"connect", &Costs::connectUs}, {"remove", &Costs::removeUs}};
    for (const auto& [name, cost] : rows)
        std::printf("%-8s %12.2f  %18.2f  %5.2f\n", name, small.*cost, large.*cost,
                    large.*cost / small.*cost);
    return 0;
}
