#pragma once
// A float sum whose partial result is rounded to float after every term, with each product of two
// floats formed exactly first: the accumulation order the stored math results depend on (results
// are compared against thresholds). A plain value; any thread.

namespace Corvanth
{

class FloatSum
{
public:
    FloatSum() = default;
    explicit FloatSum(float start) : m_value(start) {}

    // Adds a·b.
    void AddProduct(float a, float b)
    {
        m_value = static_cast<float>(static_cast<double>(m_value) + static_cast<double>(a) * b);
    }
    void Add(float term) { m_value = m_value + term; }

    float Value() const { return m_value; }

private:
    float m_value = 0.0f;
};

// (a·b + c·d) + e·f, as FloatSum forms it.
inline float Dot3(float a, float b, float c, float d, float e, float f)
{
    FloatSum sum;
    sum.AddProduct(a, b);
    sum.AddProduct(c, d);
    sum.AddProduct(e, f);
    return sum.Value();
}

} // namespace Corvanth
