// The engine's output at its own rate, resampled to the host's rate by a windowed-sinc
// interpolator with 100 engine frames of latency. The engine is asked for 16 frames at a time,
// kept a little ahead.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EngineLibrary.h"
#include "StereoSinc.h"

namespace vorna {

class EngineResampler {
public:
    static constexpr int kBufferFrames = 8192;   // engine-rate frames waiting to be resampled
    static constexpr int kPieceFrames = 256;     // output frames produced per interpolator call
    static constexpr int kLookAhead = 4;         // engine frames kept beyond the computed need
    static constexpr double kFallbackRate = 48000.0;
    // Rates the buffers can serve: at 8 kHz one piece needs 1,412 engine frames of 8,192.
    static constexpr double kMinRate = 8000.0;
    static constexpr double kMaxRate = 768000.0;
    static constexpr float kOutputGain = 0.8f;

    // The host rate the processor works at: 48 kHz for a rate that is not positive and finite,
    // otherwise the rate limited to 8 kHz .. 768 kHz.
    static double serviceableRate(double requested) {
        if (!(requested > 0.0) || !std::isfinite(requested)) return kFallbackRate;
        return std::clamp(requested, kMinRate, kMaxRate);
    }

    // 100 engine frames of interpolator latency in host samples, rounded to nearest (ties to even).
    static int latencyFor(double rate) {
        return int(std::nearbyint(double(StereoSinc::kDelay) * rate / kEngineRate));
    }

    void prepare(double requestedRate) {
        rate = serviceableRate(requestedRate);
        ratio = kEngineRate / rate;
        interpolator.reset();
        fill = 0;
    }

    double sampleRate() const { return rate; }
    int latency() const { return latencyFor(rate); }
    int framesWaiting() const { return fill; }

    // Writes n output frames. `renderChunk()` renders 16 engine frames and answers 32 interleaved
    // floats (or null, taken as silence); it is called only while the buffers have room.
    // `afterChunk()` runs once those floats are copied, so it may call into the engine again.
    template <typename RenderChunk, typename AfterChunk>
    void render(float* outLeft, float* outRight, int n, RenderChunk&& renderChunk, AfterChunk&& afterChunk) {
        while (n > 0) {
            const int m = std::min(n, kPieceFrames);
            const int need = int(std::ceil(double(m) * ratio));
            while (fill < need + kLookAhead && hasRoomFor(kRenderChunk)) {
                append(renderChunk(), kRenderChunk);
                afterChunk();
            }
            const int used = std::clamp(interpolator.process(ratio, left, right, outLeft, outRight, m), 0, fill);
            fill -= used;
            std::memmove(left, left + used, size_t(fill) * sizeof(float));
            std::memmove(right, right + used, size_t(fill) * sizeof(float));
            for (int i = 0; i < m; ++i) {
                outLeft[i] *= kOutputGain;
                outRight[i] *= kOutputGain;
            }
            outLeft += m;
            outRight += m;
            n -= m;
        }
    }

    // Whether `frames` more engine frames fit the buffers.
    bool hasRoomFor(int frames) const { return fill + frames <= kBufferFrames; }

    // Appends engine frames (interleaved left and right; null is silence) after those waiting;
    // the caller has checked the room.
    void append(const float* interleaved, int frames) {
        for (int i = 0; i < frames; ++i) {
            left[fill + i] = interleaved != nullptr ? interleaved[2 * i] : 0.0f;
            right[fill + i] = interleaved != nullptr ? interleaved[2 * i + 1] : 0.0f;
        }
        fill += frames;
    }

private:
    double rate = kFallbackRate;
    double ratio = kEngineRate / kFallbackRate;
    StereoSinc interpolator;
    float left[kBufferFrames] = {};
    float right[kBufferFrames] = {};
    int fill = 0;
};

}  // namespace vorna
