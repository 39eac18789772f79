// Large working copies of floats (tens of megabytes, such as the sounding
// a CAPE pass keeps to recognise it again). Their memory is asked of the
// system in huge pages where it offers them, so that the first writes into
// it do not fault page after page; where it does not, ordinary pages serve.
// The memory is used again while a copy of no more floats is made.
#pragma once

#include <cstddef>
#include <span>

namespace zlv::plat {

class FloatBuffer {
public:
    FloatBuffer() = default;
    FloatBuffer(const FloatBuffer&) = delete;
    FloatBuffer& operator=(const FloatBuffer&) = delete;
    ~FloatBuffer();

    // Room for N floats, their values undefined; the floats held are lost.
    void resize(std::size_t n);
    // No floats held (the memory stays for the next copy).
    void clear() { size_ = 0; }

    float* data() { return data_; }
    const float* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::span<const float> view() const { return {data_, size_}; }

private:
    float* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace zlv::plat
