// The polyphase filter table and its convolution.
#include "resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "kaiser_sinc.h"

namespace {

constexpr double kCutoff = 0.475;        // of the lower rate: halfway between passband and stop-band edges
constexpr double kSpanPeriods = 128.0;   // kernel length in periods of the lower rate
constexpr double kBeta = 0.1102 * (100.0 - 8.7);  // Kaiser's beta for 100 dB stop-band attenuation

}  // namespace

Resampler::Resampler(int64_t in_num, int64_t in_den, int64_t out_rate, int channels) : channels_(channels) {
    // out / in = out_rate * in_den / in_num = up_ / down_.
    const int64_t a = out_rate * in_den, b = in_num;
    const int64_t g = std::gcd(a, b);
    up_ = a / g;
    down_ = b / g;
    const double in_rate = double(in_num) / double(in_den);
    const double lower = std::min(in_rate, double(out_rate));
    const double half_span = kSpanPeriods / 2 / lower * in_rate;  // in input frames
    half_ = int(std::ceil(half_span));
    const vorna::KaiserSinc design(kCutoff * lower / in_rate, half_span, kBeta);  // cutoff in cycles per input frame

    // Tap j of phase p weighs input frame k0 - half_ + 1 + j for the output at k0 + p / up_.
    const int taps = 2 * half_;
    table_.resize(size_t(up_) * size_t(taps));
    for (int64_t p = 0; p < up_; ++p) design.phase(double(p) / double(up_), half_, &table_[size_t(p) * size_t(taps)]);
    first_ = -half_;
    input_.assign(size_t(half_) * size_t(channels_), 0.0f);
}

void Resampler::push(const float* interleaved, size_t frames) {
    input_.insert(input_.end(), interleaved, interleaved + frames * size_t(channels_));
}

size_t Resampler::pull(std::vector<float>& out) {
    const int taps = 2 * half_;
    const int64_t last_in = first_ + int64_t(input_.size() / size_t(channels_)) - 1;
    size_t made = 0;
    std::vector<double> acc(static_cast<size_t>(channels_));
    for (;; ++next_out_, ++made) {
        const int64_t pos = next_out_ * down_;
        const int64_t k0 = pos / up_;
        if (k0 + half_ > last_in) break;
        const float* w = &table_[size_t(pos % up_) * size_t(taps)];
        const float* x = &input_[size_t(k0 - half_ + 1 - first_) * size_t(channels_)];
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int j = 0; j < taps; ++j)
            for (int c = 0; c < channels_; ++c) acc[size_t(c)] += double(w[j]) * x[size_t(j * channels_ + c)];
        for (int c = 0; c < channels_; ++c) out.push_back(float(acc[size_t(c)]));
    }
    // Drop the input no later output frame reaches.
    const int64_t keep_from = (next_out_ * down_) / up_ - half_ + 1;
    if (keep_from > first_) {
        input_.erase(input_.begin(), input_.begin() + (keep_from - first_) * channels_);
        first_ = keep_from;
    }
    return made;
}
