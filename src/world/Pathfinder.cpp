/*
 * Finds routes over a tile map with a weighted A* search and steps along straight grid lines.
 * GetRoute opens the start tile, then keeps closing the open node of lowest total and opening its
 * neighbours, while it remembers the best closed node within the accept distance. SearchNodes
 * holds the nodes, their lookup by position and the open heap for one call. The route is then read
 * backwards from the best node through the parent positions. GridLine works on its own: Begin sets
 * up a line and each Step moves one cell along its longer axis.
 */
#include "world/Pathfinder.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "world/GameContracts.h"
#include "world/Sprite.h"
#include "world/SpriteSpace.h"
#include "world/TileMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Corvanth
{

namespace
{

// The estimate of the rest of the way is the straight distance weighted by this.
constexpr float kEstimateWeight = 1.1f;
constexpr float kSameDistance = 0.001f;
constexpr std::uint32_t kOpenPerClosed = 8;

float Distance(const TilePosition& a, const TilePosition& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    const float dz = static_cast<float>(a.z - b.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float Estimate(const TilePosition& from, const TilePosition& goal)
{
    // The weight makes the estimate larger than the straight distance, which pulls the search
    // towards the goal at the price of routes that may be slightly longer than the shortest.
    return Distance(from, goal) * kEstimateWeight;
}

float Total(float g, float h)
{
    return static_cast<float>(static_cast<double>(g) + static_cast<double>(h));
}

enum class NodeState : std::uint8_t
{
    // Held by a node that was just added, is blocked, or was taken off the open list or closed
    // set.
    None,
    Open,
    Closed,
};

struct SearchNode
{
    // A position rather than a pointer, since nodes move when their vector grows. The start tile
    // is its own parent, which ends the walk back.
    TilePosition parent;
    TilePosition position;
    // The cost of the way from the start to here; h is the weighted estimate of the rest.
    float g = 0.0f;
    float h = 0.0f;
    // The tile's cost factor and blocked answer, asked once per search: a tile is reached from
    // up to eight neighbours.
    float costFactor = 1.0f;
    bool blocked = false;
    // The open-list entry that is this node's; older entries of the position are stale.
    std::uint32_t openTicket = 0;
    NodeState state = NodeState::None;

    float GetTotal() const { return Total(g, h); }
};

struct OpenEntry
{
    float f;
    // Breaks ties between equal totals and tells whether the entry is still the current one of its
    // node.
    std::uint32_t ticket;
    std::uint32_t node;
};

// Lowest total first; among equal totals the earlier entry.
struct LaterFirst
{
    bool operator()(const OpenEntry& a, const OpenEntry& b) const
    {
        // The standard heap functions bring the greatest element to the front, so the comparison
        // is reversed to get the lowest total there.
        return a.f > b.f || (a.f == b.f && a.ticket > b.ticket);
    }
};

// The nodes of one search, one per position reached, found through an open-addressing table;
// the open list is a heap whose replaced entries are skipped when they come up.
class SearchNodes
{
public:
    explicit SearchNodes(std::uint32_t nodeLimit)
    {
        // A limit of 100 expects 100 * 9 + 16 = 916 nodes and so gets 2048 slots. The cap bounds
        // only the memory reserved up front; a larger search still grows.
        const std::size_t expected =
            std::min<std::size_t>(static_cast<std::size_t>(nodeLimit) * (kOpenPerClosed + 1) + 16, 1u << 15);
        m_nodes.reserve(expected);
        m_open.reserve(expected);
        // The slot count stays a power of two because the probes wrap with a mask of size minus 1.
        std::size_t slots = 64;
        while (slots < expected * 2)
            slots *= 2;
        m_slots.assign(slots, kEmpty);
    }

    // The node of the position, or null when none was reached.
    SearchNode* Find(const TilePosition& position)
    {
        const std::size_t mask = m_slots.size() - 1;
        // The probe ends because FindOrAdd keeps at least half the slots empty. Entries are not
        // removed during a search, so a chain of occupied slots has no holes.
        for (std::size_t slot = Hash(position) & mask;; slot = (slot + 1) & mask)
        {
            const std::uint32_t index = m_slots[slot];
            if (index == kEmpty)
                return nullptr;
            if (m_nodes[index].position == position)
                return &m_nodes[index];
        }
    }

    // May enlarge m_nodes, so references and pointers to nodes obtained earlier must not be used
    // after this call.
    SearchNode& FindOrAdd(const TilePosition& position, bool& added)
    {
        added = false;
        // Growing comes before the probe because it gives every node a new slot.
        if ((m_nodes.size() + 1) * 2 > m_slots.size())
            Grow();
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = Hash(position) & mask;
        for (;; slot = (slot + 1) & mask)
        {
            const std::uint32_t index = m_slots[slot];
            if (index == kEmpty)
                break;
            if (m_nodes[index].position == position)
                return m_nodes[index];
        }
        m_slots[slot] = static_cast<std::uint32_t>(m_nodes.size());
        SearchNode& node = m_nodes.emplace_back();
        node.position = position;
        added = true;
        return node;
    }

    // The node must belong to m_nodes, as its index is taken from its address. One that is already
    // open or closed must go through Forget first, or the counts would include it twice.
    void Open(SearchNode& node, const TilePosition& parent, float g, float h)
    {
        node.parent = parent;
        node.g = g;
        node.h = h;
        node.state = NodeState::Open;
        // A new ticket makes older heap entries of this node stale, so a cheaper way needs no
        // search through the heap.
        node.openTicket = ++m_lastTicket;
        ++m_openCount;
        m_open.push_back(
            {node.GetTotal(), node.openTicket, static_cast<std::uint32_t>(&node - m_nodes.data())});
        std::push_heap(m_open.begin(), m_open.end(), LaterFirst{});
    }

    // The open node of lowest total, taken off the open list; null when none is left.
    SearchNode* TakeFirstOpen()
    {
        while (!m_open.empty())
        {
            std::pop_heap(m_open.begin(), m_open.end(), LaterFirst{});
            const OpenEntry entry = m_open.back();
            m_open.pop_back();
            SearchNode& node = m_nodes[entry.node];
            if (node.state == NodeState::Open && node.openTicket == entry.ticket)
            {
                // The node is in neither set now, so the caller has to close it; GetRoute does so
                // at once.
                node.state = NodeState::None;
                --m_openCount;
                return &node;
            }
        }
        return nullptr;
    }

    void Close(SearchNode& node)
    {
        node.state = NodeState::Closed;
        ++m_closedCount;
    }

    // Takes a node off the closed set or the open list.
    void Forget(SearchNode& node)
    {
        if (node.state == NodeState::Closed)
            --m_closedCount;
        else if (node.state == NodeState::Open)
            --m_openCount;
        // The heap entry stays behind and is dropped by TakeFirstOpen, which finds the state or
        // the ticket changed.
        node.state = NodeState::None;
    }

    std::size_t GetOpenCount() const { return m_openCount; }
    std::size_t GetClosedCount() const { return m_closedCount; }
    std::size_t GetNodeCount() const { return m_nodes.size(); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

    static std::size_t Hash(const TilePosition& p)
    {
        // The casts give negative coordinates a defined unsigned value.
        std::uint64_t h = static_cast<std::uint32_t>(p.x);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(p.y);
        h = h * 0x9E3779B97F4A7C15ull + static_cast<std::uint32_t>(p.z);
        // The low bits of a product depend only on the low bits of its factors, so the shift
        // brings better mixed bits down to where the mask reads them.
        return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> 20);
    }

    void Grow()
    {
        std::vector<std::uint32_t> slots(m_slots.size() * 2, kEmpty);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t index = 0; index < m_nodes.size(); ++index)
        {
            std::size_t slot = Hash(m_nodes[index].position) & mask;
            // Positions are unique among the nodes, so the first empty slot will do and nothing
            // needs comparing.
            while (slots[slot] != kEmpty)
                slot = (slot + 1) & mask;
            slots[slot] = index;
        }
        m_slots.swap(slots);
    }

    std::vector<SearchNode> m_nodes;
    std::vector<std::uint32_t> m_slots;
    std::vector<OpenEntry> m_open;
    std::uint32_t m_lastTicket = 0;
    // Counts open nodes only; m_open can be longer because it also holds stale entries.
    std::size_t m_openCount = 0;
    std::size_t m_closedCount = 0;
};

} // namespace

Pathfinder::Pathfinder(Sprite* mover) : m_mover(mover)
{
    if (mover == nullptr)
        ThrowNullPointerException("mover");
}

// Returns true with the tiles after the start, ending at the best tile found, which may be merely
// near the goal. If the start itself is best, the route is empty and the result still true. On
// false the route is empty.
bool Pathfinder::GetRoute(const TilePosition& goal, SpriteSpace* space, std::list<TilePosition>& route,
                          float stopDistanceSquared, float acceptDistanceSquared, bool sameLevel,
                          std::uint32_t nodeLimit, bool ignoreSprites)
{
    ProfileScope scope("Pathfinder::GetRoute", 0.1);
    route.clear();

    const auto* creature = dynamic_cast<const Creature*>(m_mover);
    const TilePosition start = creature != nullptr ? creature->GetNextTile() : m_mover->GetCurrentTile();
    // A route exists only inside the mover's own space; a null space or another one gives false.
    if (space == nullptr || static_cast<SpriteLocation*>(space) != m_mover->GetSpace())
        return false;
    TileMap* tileMap = space->GetTileMap();
    if (tileMap == nullptr || !tileMap->Contains(start.x, start.y) || !tileMap->Contains(goal.x, goal.y))
        return false;
    const TilePosition resolvedGoal = tileMap->ResolveLevel(goal);
    const TileRectangle bounds = tileMap->GetBounds();

    SearchNodes nodes(nodeLimit);
    bool added = false;
    SearchNode& first = nodes.FindOrAdd(start, added);
    // The start is not asked whether it is blocked, so a mover standing on a blocked tile can
    // still leave it.
    first.costFactor = tileMap->GetCostFactor(start);
    nodes.Open(first, start, 0.0f, Estimate(start, resolvedGoal));

    bool hasBest = false;
    SearchNode best;
    float bestDistance = -1.0f;
    const std::uint64_t closedLimit = nodeLimit;
    // Widened before the multiplication, which could overflow 32 bits for a large limit.
    const std::uint64_t openLimit = static_cast<std::uint64_t>(nodeLimit) * kOpenPerClosed;

    while (SearchNode* taken = nodes.TakeFirstOpen())
    {
        SearchNode& node = *taken;
        nodes.Close(node);

        // A difference of 50000 tiles squares to 2.5 billion, too much for a signed 32-bit
        // integer, hence the 64-bit arithmetic.
        const std::int64_t gx = resolvedGoal.x - static_cast<std::int64_t>(node.position.x);
        const std::int64_t gy = resolvedGoal.y - static_cast<std::int64_t>(node.position.y);
        const std::int64_t gz = resolvedGoal.z - static_cast<std::int64_t>(node.position.z);
        const float d2 = static_cast<float>(gx * gx + gy * gy + gz * gz);
        if (d2 <= acceptDistanceSquared && (!sameLevel || node.position.z == resolvedGoal.z))
        {
            // The nearer tile wins, and at equal distance the lower total. With accept 2 and stop
            // 0, a tile diagonally next to the goal is kept at 2 while the search goes on for the
            // goal itself.
            bool becomesBest = !hasBest || d2 < bestDistance;
            if (!becomesBest)
                becomesBest =
                    best.GetTotal() > node.GetTotal() && std::fabs(d2 - bestDistance) < kSameDistance;
            if (becomesBest)
            {
                hasBest = true;
                // Copied because the node may move in memory or be opened again with other values.
                best = node;
                bestDistance = d2;
                if (d2 <= stopDistanceSquared)
                    break;
            }
        }
        // Tested after the best node is updated, so the last closed tile still counts. Reaching a
        // limit is no failure: a best tile found so far is still used. A limit of 0 examines the
        // start only.
        if (nodes.GetClosedCount() > closedLimit || nodes.GetOpenCount() > openLimit)
            break;

        // These copies are needed because FindOrAdd below can move the nodes and leave the
        // reference dangling.
        const TilePosition from = node.position;
        const float fromG = node.g;
        const float fromFactor = node.costFactor;
        for (std::int32_t dx = -1; dx <= 1; ++dx)
        {
            for (std::int32_t dy = -1; dy <= 1; ++dy)
            {
                if (dx == 0 && dy == 0)
                    continue;
                TilePosition next;
                if (!tileMap->CanEnter(from, dx, dy, next))
                    continue;
                if (next.x < bounds.left || next.x >= bounds.right || next.y < bounds.top ||
                    next.y >= bounds.bottom)
                    continue;
                SearchNode& reached = nodes.FindOrAdd(next, added);
                if (added)
                {
                    // A blocked tile stays in the table, so reaching it from another side does not
                    // ask the space again.
                    reached.blocked = space->IsBlocked(m_mover, next, ignoreSprites);
                    if (!reached.blocked)
                        reached.costFactor = tileMap->GetCostFactor(next);
                }
                if (reached.blocked)
                    continue;
                const float meanFactor = (reached.costFactor + fromFactor) * 0.5f;
                // Factors 1 and 3 average 2, so a level diagonal step costs about 2.83. The floor
                // of 1 keeps a step from costing less than its length, the measure the estimate is
                // built on.
                const float stepCost = Distance(from, next) * (meanFactor > 1.0f ? meanFactor : 1.0f);
                const float g = fromG + stepCost;
                // The weighted estimate can close a tile before its cheapest way is known, so a
                // cheaper one opens it again. An equal cost changes nothing.
                if (reached.state == NodeState::Closed)
                {
                    if (reached.g <= g)
                        continue;
                    nodes.Forget(reached);
                }
                const float h = Estimate(next, resolvedGoal);
                if (reached.state == NodeState::Open)
                {
                    if (reached.g <= g)
                        continue;
                    nodes.Forget(reached);
                }
                nodes.Open(reached, from, g, h);
            }
        }
    }

    if (!hasBest)
        return false;
    // A parent may have been opened again by a cheaper way and not closed since the search ended:
    // it is then found among the open nodes; a chain that still breaks gives no route.
    const SearchNode* step = &best;
    // The step count is held against the number of nodes so that a ring of parents could not loop
    // forever. Nothing is added any more, so the pointers from Find stay valid.
    for (std::size_t steps = 0; step->position != step->parent; ++steps)
    {
        // Adding at the front turns the backward walk into start-to-end order; the start itself is
        // left out.
        route.push_front(step->position);
        const SearchNode* parent = nodes.Find(step->parent);
        if (parent == nullptr || parent->state == NodeState::None || steps >= nodes.GetNodeCount())
        {
            route.clear();
            return false;
        }
        step = parent;
    }
    return true;
}

bool Pathfinder::HasRoute(const TilePosition& goal, SpriteSpace* space, float stopDistanceSquared,
                          float acceptDistanceSquared, std::uint32_t nodeLimit)
{
    std::list<TilePosition> route;
    // The tiles are thrown away. An accepted end must lie on the goal's level, and the space is
    // told to ignore sprites.
    return GetRoute(goal, space, route, stopDistanceSquared, acceptDistanceSquared, true, nodeLimit, true);
}

void Pathfinder::Trace()
{
    GC::AddRoot(m_mover);
}

void GridLine::Begin(std::int32_t startX, std::int32_t startY, std::int32_t targetX, std::int32_t targetY)
{
    m_x = startX;
    m_y = startY;
    m_targetX = targetX;
    m_targetY = targetY;
    m_dx = targetX >= startX ? targetX - startX : startX - targetX;
    m_dy = targetY >= startY ? targetY - startY : startY - targetY;
    // Equal coordinates give a direction of 1, which has no effect because the extent on that axis
    // is 0.
    m_stepX = targetX >= startX ? 1 : -1;
    m_stepY = targetY >= startY ? 1 : -1;
    m_error = 0;
}

// Returns false on the step that lands on the target, so the caller must still handle that cell
// and then stop, as another call would overshoot. A line from (0, 0) to (4, 2) visits (1, 0), (2,
// 1), (3, 1) and (4, 2).
bool GridLine::Step()
{
    if (m_dx == 0 && m_dy == 0)
        return false;
    if (m_dx < m_dy)
    {
        // The shorter extent adds up at each step, and when it reaches the longer one the shorter
        // axis moves too.
        m_error += m_dx;
        m_y += m_stepY;
        if (m_error >= m_dy)
        {
            m_error -= m_dy;
            m_x += m_stepX;
        }
        return m_y != m_targetY;
    }
    m_error += m_dy;
    m_x += m_stepX;
    if (m_error >= m_dx)
    {
        m_error -= m_dx;
        m_y += m_stepY;
    }
    return m_x != m_targetX;
}

} // namespace Corvanth
