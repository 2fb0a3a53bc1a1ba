#pragma once
// Small stand-ins for the stubs the engine requires, and the built-in passes
// made from them as the engine service for one test. The blur stubs copy
// texel for texel and the blend scales the blurred image to the viewport, so
// a picture shows where each step read from.
#include <map>
#include <memory>
#include <string>

#include "render/EngineServices.h"
#include "shaders/BuiltinPasses.h"
#include "support/ScopedService.h"

inline std::map<std::string, std::string> EngineStubTexts() {
    const std::string fullscreenVertex =
        ":name \"fullscreen\"\n:input vec3 aPosition\n:input vec2 aTexCoord\n:output vec2 texCoord\n"
        "SHADER {\n  texCoord = aTexCoord;\n  gl_Position = vec4(aPosition, 1.0);\n}\n";
    const std::string copy =
        ":global sampler2D gPPGauss\n:global vec2 gPPGaussPixelSize\n:output vec4 blurred\n"
        "SHADER {\n  blurred = texture(gPPGauss, gl_FragCoord.xy * gPPGaussPixelSize);\n}\n";
    return {
        {"material/solid/solidPass-vertex",
         ":name \"solid vertex\"\n:input vec3 aPosition\n:param float lift\n"
         "SHADER {\n  gl_Position = vec4(aPosition + vec3(0.0, 0.0, lift), 1.0);\n}\n"},
        {"material/solid/solidPass-fragment",
         ":name \"solid fragment\"\n:param vec4 color\n:output vec4 GBufferTargetA\n"
         "SHADER {\n  GBufferTargetA = color;\n}\n"},
        {"material/solid/shadowPass-vertex",
         ":name \"shadow vertex\"\n:input vec3 aPosition\nSHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n"},
        {"material/solid/shadowPass-fragment",
         ":name \"shadow fragment\"\n:output vec4 shadowColor\n"
         "SHADER {\n  shadowColor = vec4(0.0, 0.0, 1.0, 1.0);\n}\n"},
        {"postprocess/fullscreen-vertex", fullscreenVertex},
        {"postprocess/gaussianblur-horizontal-first", ":name \"first horizontal\"\n" + copy},
        {"postprocess/gaussianblur-horizontal", ":name \"horizontal\"\n" + copy},
        {"postprocess/gaussianblur-vertical", ":name \"vertical\"\n" + copy},
        {"postprocess/gaussianblur-blend",
         ":name \"blend\"\n:input vec2 texCoord\n:global sampler2D gPPGauss\n"
         ":global vec2 gPPGaussRelativeSize\n:global sampler2DMS gGBufferSourceA\n:output vec4 picture\n"
         "SHADER {\n"
         "  float coverage = texelFetch(gGBufferSourceA, ivec2(gl_FragCoord.xy), 0).a;\n"
         "  picture = vec4(texture(gPPGauss, texCoord * gPPGaussRelativeSize).rgb * coverage, 1.0);\n"
         "}\n"},
    };
}

// EngineServices::builtinPasses for the lifetime of the scope.
using BuiltinPassesScope = ScopedService<BuiltinPasses>;

inline std::unique_ptr<BuiltinPassesScope> InstallBuiltinPasses() {
    return std::make_unique<BuiltinPassesScope>(EngineServices::builtinPasses,
                                                std::make_unique<BuiltinPasses>());
}
