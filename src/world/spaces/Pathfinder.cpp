#include "Pathfinder.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/ProfileScope.h"
#include "world/GameContracts.h"
#include "world/sprites/Sprite.h"
#include "SpriteSpace.h"
#include "world/map/TileMap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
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

// The eight directions in the order they are tried, with the length of a step on one level.
struct Step
{
    std::int32_t dx;
    std::int32_t dy;
    float length;
};

// The lengths are the square roots Distance takes of 1 and 2, which are exact to the last bit.
const Step kSteps[] = {
    {-1, -1, std::sqrt(2.0f)}, {-1, 0, 1.0f}, {-1, 1, std::sqrt(2.0f)}, {0, -1, 1.0f}, {0, 1, 1.0f},
    {1, -1, std::sqrt(2.0f)},  {1, 0, 1.0f},  {1, 1, std::sqrt(2.0f)},
};

float Estimate(const TilePosition& from, const TilePosition& goal)
{
    return Distance(from, goal) * kEstimateWeight;
}

float Total(float g, float h)
{
    return static_cast<float>(static_cast<double>(g) + static_cast<double>(h));
}

enum class NodeState : std::uint8_t
{
    None,
    Open,
    Closed,
};

constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

struct SearchNode
{
    TilePosition position;
    float g = 0.0f;
    float h = 0.0f;
    // The tile's cost factor and blocked answer, asked once per search: a tile is reached from
    // up to eight neighbours.
    float costFactor = 1.0f;
    // The node whose position is this node's parent; the start is its own.
    std::uint32_t parent = 0;
    // The open-list entry that is this node's; older entries of the node are stale.
    std::uint32_t openTicket = 0;
    // Another node of the same x and y (on another level), or none.
    std::uint32_t nextOnTile = kNoNode;
    NodeState state = NodeState::None;
    bool blocked = false;

    float GetTotal() const { return Total(g, h); }
};

// An open-list key: the total's bits above the entry's ticket, so that one unsigned comparison
// orders by lowest total first and, among equal totals, by the earlier entry. Totals are sums of
// non-negative distances, whose bit patterns order as their values do.
std::uint64_t OpenKey(float total, std::uint32_t ticket)
{
    std::uint32_t bits;
    std::memcpy(&bits, &total, sizeof bits);
    return static_cast<std::uint64_t>(bits) << 32 | ticket;
}

// The containers of one search: the nodes, one per position reached, found through a table of
// the tiles of a window around the start (positions outside it through an open-addressing
// table); the open list is a four-way heap of keys whose tickets name their nodes, and whose
// replaced entries are skipped when they come up. Kept per thread; a search allocates nothing
// once the containers have grown to its size.
class SearchNodes
{
public:
    void Begin(const TileRectangle& bounds, const TilePosition& start)
    {
        m_nodes.clear();
        m_open.clear();
        m_ticketNodes.clear();
        m_hashReady = false;
        m_hashedCount = 0;
        m_openCount = 0;
        m_closedCount = 0;
        m_bounds = bounds;
        const auto [left, width] = WindowAxis(bounds.left, bounds.right, start.x);
        const auto [top, height] = WindowAxis(bounds.top, bounds.bottom, start.y);
        m_windowLeft = left;
        m_windowTop = top;
        m_windowWidth = width;
        m_windowHeight = height;
        // Every entry of the tile table is empty between searches (End empties those a search
        // wrote), so that an entry is a node of this search without looking at the node.
        const std::size_t tiles = static_cast<std::size_t>(width) * height;
        if (m_tileHeads.size() < tiles)
            m_tileHeads.resize(tiles, kNoNode);
    }

    // Empties the tile table entries of this search's nodes.
    void End()
    {
        for (const SearchNode& node : m_nodes)
        {
            const std::uint32_t column =
                static_cast<std::uint32_t>(node.position.x) - static_cast<std::uint32_t>(m_windowLeft);
            const std::uint32_t row =
                static_cast<std::uint32_t>(node.position.y) - static_cast<std::uint32_t>(m_windowTop);
            if (column < m_windowWidth && row < m_windowHeight)
                m_tileHeads[static_cast<std::size_t>(row) * m_windowWidth + column] = kNoNode;
        }
    }

    // Frees the containers when a search made them larger than the size given.
    void Release(std::size_t keptNodes)
    {
        if (m_nodes.capacity() > keptNodes)
        {
            std::vector<SearchNode>().swap(m_nodes);
            std::vector<std::uint64_t>().swap(m_open);
            std::vector<std::uint32_t>().swap(m_ticketNodes);
            std::vector<std::uint32_t>().swap(m_slots);
        }
    }

    SearchNode& At(std::uint32_t index) { return m_nodes[index]; }
    std::uint32_t IndexOf(const SearchNode& node) const
    {
        return static_cast<std::uint32_t>(&node - m_nodes.data());
    }

    // The node of a position inside the bounds, adding one when none was reached yet; null for a
    // position outside them. The window lies inside the bounds, so that a position in the window
    // needs no other test.
    SearchNode* FindOrAdd(const TilePosition& position, bool& added)
    {
        const std::uint32_t column =
            static_cast<std::uint32_t>(position.x) - static_cast<std::uint32_t>(m_windowLeft);
        const std::uint32_t row =
            static_cast<std::uint32_t>(position.y) - static_cast<std::uint32_t>(m_windowTop);
        if ((column >= m_windowWidth) | (row >= m_windowHeight)) [[unlikely]]
            return FindOrAddOutside(position, added);
        std::uint32_t& head = m_tileHeads[static_cast<std::size_t>(row) * m_windowWidth + column];
        for (std::uint32_t index = head; index != kNoNode; index = m_nodes[index].nextOnTile)
        {
            if (m_nodes[index].position.z == position.z) [[likely]]
            {
                added = false;
                return &m_nodes[index];
            }
        }
        const std::uint32_t below = head;
        head = static_cast<std::uint32_t>(m_nodes.size());
        SearchNode& node = Add(position);
        node.nextOnTile = below;
        added = true;
        return &node;
    }

    void Open(SearchNode& node, std::uint32_t parent, float g, float h)
    {
        const auto ticket = static_cast<std::uint32_t>(m_ticketNodes.size());
        node.parent = parent;
        node.g = g;
        node.h = h;
        node.state = NodeState::Open;
        node.openTicket = ticket;
        ++m_openCount;
        m_ticketNodes.push_back(IndexOf(node));
        Push(OpenKey(node.GetTotal(), ticket));
    }

    // The open node of lowest total, taken off the open list; null when none is left.
    SearchNode* TakeFirstOpen()
    {
        while (!m_open.empty())
        {
            const auto ticket = static_cast<std::uint32_t>(Pop());
            SearchNode& node = m_nodes[m_ticketNodes[ticket]];
            // A node's entries before its latest are stale; the latest is its only one with the
            // node's ticket, so the node is still open when the tickets agree.
            if (node.openTicket == ticket)
            {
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
        node.state = NodeState::None;
        // Its open entry, if any, is stale from now on.
        node.openTicket = kNoNode;
    }

    std::size_t GetOpenCount() const { return m_openCount; }
    std::size_t GetClosedCount() const { return m_closedCount; }
    std::size_t GetNodeCount() const { return m_nodes.size(); }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::size_t kInitialSlots = 1024;
    static constexpr unsigned kInitialShift = 64 - 10;
    // The window's side: the tile table of a window of at most this many tiles squared is 4 MiB;
    // a search must have closed hundreds of nodes before it leaves a window of this side.
    static constexpr std::int64_t kWindowSide = 1024;

    struct Axis
    {
        std::int32_t first;
        std::uint32_t length;
    };
    // The bounds on one axis when they are no longer than the window, else a window's side of
    // them with the start near its middle.
    static Axis WindowAxis(std::int32_t low, std::int32_t high, std::int32_t start)
    {
        const std::int64_t length = std::max<std::int64_t>(0, static_cast<std::int64_t>(high) - low);
        if (length <= kWindowSide)
            return {low, static_cast<std::uint32_t>(length)};
        const std::int64_t first = std::clamp<std::int64_t>(
            static_cast<std::int64_t>(start) - kWindowSide / 2, low, high - kWindowSide);
        return {static_cast<std::int32_t>(first), static_cast<std::uint32_t>(kWindowSide)};
    }

    bool InWindow(const TilePosition& p) const
    {
        return static_cast<std::uint32_t>(p.x) - static_cast<std::uint32_t>(m_windowLeft) < m_windowWidth &&
               static_cast<std::uint32_t>(p.y) - static_cast<std::uint32_t>(m_windowTop) < m_windowHeight;
    }

    SearchNode& Add(const TilePosition& position)
    {
        const auto index = static_cast<std::uint32_t>(m_nodes.size());
        SearchNode& node = m_nodes.emplace_back();
        node.position = position;
        node.parent = index;
        return node;
    }

    [[gnu::noinline]] SearchNode* FindOrAddOutside(const TilePosition& position, bool& added)
    {
        if (position.x < m_bounds.left || position.x >= m_bounds.right || position.y < m_bounds.top ||
            position.y >= m_bounds.bottom)
            return nullptr;
        if (!m_hashReady)
        {
            m_slots.assign(kInitialSlots, kEmpty);
            m_shift = kInitialShift;
            m_hashReady = true;
        }
        std::size_t mask = m_slots.size() - 1;
        std::size_t slot = Hash(position, m_shift);
        for (;; slot = (slot + 1) & mask)
        {
            const std::uint32_t index = m_slots[slot];
            if (index == kEmpty)
                break;
            if (m_nodes[index].position == position)
            {
                added = false;
                return &m_nodes[index];
            }
        }
        if ((m_hashedCount + 1) * 2 > m_slots.size())
        {
            Grow();
            mask = m_slots.size() - 1;
            slot = Hash(position, m_shift);
            while (m_slots[slot] != kEmpty)
                slot = (slot + 1) & mask;
        }
        m_slots[slot] = static_cast<std::uint32_t>(m_nodes.size());
        ++m_hashedCount;
        added = true;
        return &Add(position);
    }

    // Fibonacci hashing of the packed coordinates: neighbouring tiles land far apart.
    static std::size_t Hash(const TilePosition& p, unsigned shift)
    {
        const std::uint64_t key =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.x)) << 32 |
             static_cast<std::uint32_t>(p.y)) +
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.z)) * 0xD6E8FEB86659FD93ull;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
    }

    void Grow()
    {
        m_slots.assign(m_slots.size() * 2, kEmpty);
        --m_shift;
        const std::size_t mask = m_slots.size() - 1;
        for (std::uint32_t index = 0; index < m_nodes.size(); ++index)
        {
            if (InWindow(m_nodes[index].position))
                continue;
            std::size_t slot = Hash(m_nodes[index].position, m_shift);
            while (m_slots[slot] != kEmpty)
                slot = (slot + 1) & mask;
            m_slots[slot] = index;
        }
    }

    void Push(std::uint64_t key)
    {
        std::size_t hole = m_open.size();
        m_open.push_back(key);
        while (hole > 0)
        {
            const std::size_t parent = (hole - 1) / 4;
            const std::uint64_t above = m_open[parent];
            if (above <= key)
                break;
            m_open[hole] = above;
            hole = parent;
        }
        m_open[hole] = key;
    }

    std::uint64_t Pop()
    {
        std::uint64_t* const heap = m_open.data();
        const std::uint64_t first = heap[0];
        const std::uint64_t last = m_open.back();
        m_open.pop_back();
        const std::size_t size = m_open.size();
        std::size_t hole = 0;
        // Levels where all four children exist take the least of them without branches.
        for (;;)
        {
            const std::size_t child = hole * 4 + 1;
            if (child + 4 > size)
                break;
            const std::size_t low = heap[child + 1] < heap[child] ? child + 1 : child;
            const std::size_t high = heap[child + 3] < heap[child + 2] ? child + 3 : child + 2;
            const std::size_t least = heap[high] < heap[low] ? high : low;
            if (last <= heap[least])
            {
                heap[hole] = last;
                return first;
            }
            heap[hole] = heap[least];
            hole = least;
        }
        const std::size_t child = hole * 4 + 1;
        if (child < size)
        {
            std::size_t least = child;
            for (std::size_t other = child + 1; other < size; ++other)
                least = heap[other] < heap[least] ? other : least;
            if (heap[least] < last)
            {
                heap[hole] = heap[least];
                hole = least;
            }
        }
        if (size > 0)
            heap[hole] = last;
        return first;
    }

    std::vector<SearchNode> m_nodes;
    TileRectangle m_bounds;
    std::int32_t m_windowLeft = 0;
    std::int32_t m_windowTop = 0;
    std::uint32_t m_windowWidth = 0;
    std::uint32_t m_windowHeight = 0;
    std::vector<std::uint32_t> m_tileHeads;
    std::vector<std::uint32_t> m_slots;
    bool m_hashReady = false;
    std::size_t m_hashedCount = 0;
    unsigned m_shift = kInitialShift;
    std::vector<std::uint64_t> m_open;
    // The node of each ticket given out in this search, in order.
    std::vector<std::uint32_t> m_ticketNodes;
    std::size_t m_openCount = 0;
    std::size_t m_closedCount = 0;
};

// The containers of the searches on this thread. A search started while another one runs (from
// a tile map or space that the other asks) gets containers of its own.
class NodesLease
{
public:
    NodesLease(const TileRectangle& bounds, const TilePosition& start)
    {
        ThreadNodes& shared = Shared();
        if (!shared.inUse)
        {
            shared.inUse = true;
            m_nodes = &shared.nodes;
        }
        else
        {
            m_own = std::make_unique<SearchNodes>();
            m_nodes = m_own.get();
        }
        m_nodes->Begin(bounds, start);
    }
    ~NodesLease()
    {
        if (!m_own)
        {
            m_nodes->End();
            m_nodes->Release(kKeptNodes);
            Shared().inUse = false;
        }
    }
    NodesLease(const NodesLease&) = delete;
    NodesLease& operator=(const NodesLease&) = delete;

    SearchNodes& Get() { return *m_nodes; }

private:
    // What stays allocated between searches at most: a few searches of the usual node limit.
    static constexpr std::size_t kKeptNodes = 1u << 16;

    struct ThreadNodes
    {
        SearchNodes nodes;
        bool inUse = false;
    };
    static ThreadNodes& Shared()
    {
        thread_local ThreadNodes nodes;
        return nodes;
    }

    SearchNodes* m_nodes = nullptr;
    std::unique_ptr<SearchNodes> m_own;
};

} // namespace

Pathfinder::Pathfinder(Sprite* mover) : m_mover(mover)
{
    if (mover == nullptr)
        ThrowNullPointerException("mover");
}

bool Pathfinder::GetRoute(const TilePosition& goal, SpriteSpace* space, std::list<TilePosition>& route,
                          float stopDistanceSquared, float acceptDistanceSquared, bool sameLevel,
                          std::uint32_t nodeLimit, bool ignoreSprites)
{
    ProfileScope scope("Pathfinder::GetRoute", 0.1);
    route.clear();

    const auto* creature = dynamic_cast<const Creature*>(m_mover);
    const TilePosition start = creature != nullptr ? creature->GetNextTile() : m_mover->GetCurrentTile();
    if (space == nullptr || static_cast<SpriteLocation*>(space) != m_mover->GetSpace())
        return false;
    TileMap* tileMap = space->GetTileMap();
    if (tileMap == nullptr || !tileMap->Contains(start.x, start.y) || !tileMap->Contains(goal.x, goal.y))
        return false;
    const TilePosition resolvedGoal = tileMap->ResolveLevel(goal);
    const TileRectangle bounds = tileMap->GetBounds();

    NodesLease lease(bounds, start);
    SearchNodes& nodes = lease.Get();
    bool added = false;
    SearchNode& first = *nodes.FindOrAdd(start, added);
    first.costFactor = tileMap->GetCostFactor(start);
    nodes.Open(first, nodes.IndexOf(first), 0.0f, Estimate(start, resolvedGoal));

    bool hasBest = false;
    SearchNode best;
    float bestDistance = -1.0f;
    const std::uint64_t closedLimit = nodeLimit;
    const std::uint64_t openLimit = static_cast<std::uint64_t>(nodeLimit) * kOpenPerClosed;

    while (SearchNode* taken = nodes.TakeFirstOpen())
    {
        SearchNode& node = *taken;
        nodes.Close(node);

        const std::int64_t gx = resolvedGoal.x - static_cast<std::int64_t>(node.position.x);
        const std::int64_t gy = resolvedGoal.y - static_cast<std::int64_t>(node.position.y);
        const std::int64_t gz = resolvedGoal.z - static_cast<std::int64_t>(node.position.z);
        const float d2 = static_cast<float>(gx * gx + gy * gy + gz * gz);
        if (d2 <= acceptDistanceSquared && (!sameLevel || node.position.z == resolvedGoal.z))
        {
            bool becomesBest = !hasBest || d2 < bestDistance;
            if (!becomesBest)
                becomesBest =
                    best.GetTotal() > node.GetTotal() && std::fabs(d2 - bestDistance) < kSameDistance;
            if (becomesBest)
            {
                hasBest = true;
                best = node;
                bestDistance = d2;
                if (d2 <= stopDistanceSquared)
                    break;
            }
        }
        if (nodes.GetClosedCount() > closedLimit || nodes.GetOpenCount() > openLimit)
            break;

        // Adding nodes may move them: the expanded node is read here and found again by index.
        const TilePosition from = node.position;
        const std::uint32_t fromIndex = nodes.IndexOf(node);
        const float fromG = node.g;
        const float fromFactor = node.costFactor;
        for (const Step& direction : kSteps)
        {
            TilePosition next;
            if (!tileMap->CanEnter(from, direction.dx, direction.dy, next))
                continue;
            SearchNode* const reached = nodes.FindOrAdd(next, added);
            if (reached == nullptr) [[unlikely]]
                continue;
            if (added)
            {
                const bool blocked = space->IsBlocked(m_mover, next, ignoreSprites);
                reached->blocked = blocked;
                if (blocked)
                    continue;
                reached->costFactor = tileMap->GetCostFactor(next);
                // The estimate depends on the position alone.
                reached->h = Estimate(next, resolvedGoal);
            }
            else if (reached->blocked)
                continue;
            const bool plainStep =
                (next.z == from.z) & (next.x == from.x + direction.dx) & (next.y == from.y + direction.dy);
            const float length = plainStep ? direction.length : Distance(from, next);
            const float meanFactor = (reached->costFactor + fromFactor) * 0.5f;
            const float g = fromG + length * (meanFactor > 1.0f ? meanFactor : 1.0f);
            // A node reached before, open or closed, is opened again only by a cheaper way.
            if (reached->state != NodeState::None)
            {
                if (reached->g <= g)
                    continue;
                nodes.Forget(*reached);
            }
            nodes.Open(*reached, fromIndex, g, reached->h);
        }
    }

    if (!hasBest)
        return false;
    // A parent may have been opened again by a cheaper way and not closed since the search ended:
    // it is then still among the open nodes; a chain that still breaks gives no route.
    const SearchNode* step = &best;
    for (std::size_t steps = 0;; ++steps)
    {
        const SearchNode& parent = nodes.At(step->parent);
        if (parent.position == step->position)
            break;
        route.push_front(step->position);
        if (parent.state == NodeState::None || steps >= nodes.GetNodeCount())
        {
            route.clear();
            return false;
        }
        step = &parent;
    }
    return true;
}

bool Pathfinder::HasRoute(const TilePosition& goal, SpriteSpace* space, float stopDistanceSquared,
                          float acceptDistanceSquared, std::uint32_t nodeLimit)
{
    std::list<TilePosition> route;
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
    m_stepX = targetX >= startX ? 1 : -1;
    m_stepY = targetY >= startY ? 1 : -1;
    m_error = 0;
}

bool GridLine::Step()
{
    if (m_dx == 0 && m_dy == 0)
        return false;
    if (m_dx < m_dy)
    {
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
