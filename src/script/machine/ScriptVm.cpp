/*
 * Wraps a Squirrel VM as an engine object. Compiling goes straight to the VM, while errors come
 * back through a static callback that finds the wrapper by the VM's foreign pointer and raises its
 * event. In an engine collection, BeginCollection opens the VM's share and fills the shared state,
 * and OnForeignCollect closes it. The small stream functions adapt C++ streams to Squirrel's read
 * and write callbacks for source text and compiled closures.
 */
#include "script/machine/ScriptVm.h"

#include "core/Exceptions.h"
#include "core/GC.h"
#include "core/Text.h"

#include <stdexcept>

namespace Corvanth::Script
{

namespace
{

constexpr std::uint32_t kMaxStackSize = 2147483647u;

SQInteger ReadStreamUnit(SQUserPointer source)
{
    auto* stream = static_cast<std::istream*>(source);
    char bytes[2];
    stream->read(bytes, 2);
    // Zero tells the compiler that the input has ended, so a lone last byte is dropped: five bytes
    // give two units.
    if (stream->gcount() < 2)
        return 0;
    // Bytes 0x41 and 0x04 give 0x0441. The unsigned casts stop a byte of 0x80 or more from being
    // sign-extended over the other bits.
    return static_cast<SQInteger>(static_cast<unsigned char>(bytes[0]) |
                                  (static_cast<unsigned char>(bytes[1]) << 8));
}

SQInteger WriteStreamBytes(SQUserPointer target, SQUserPointer data, SQInteger size)
{
    auto* stream = static_cast<std::ostream*>(target);
    stream->write(static_cast<const char*>(data), size);
    // Squirrel takes a count other than the requested size as an input/output error, so 0 makes
    // the closure write fail.
    return stream->fail() || stream->bad() ? 0 : size;
}

SQInteger ReadStreamBytes(SQUserPointer source, SQUserPointer data, SQInteger size)
{
    auto* stream = static_cast<std::istream*>(source);
    stream->read(static_cast<char*>(data), size);
    return static_cast<SQInteger>(stream->gcount());
}

} // namespace

ScriptCompileErrorEventArgs::ScriptCompileErrorEventArgs(std::u16string description, std::u16string sourceName,
                                                         std::int32_t column, std::int32_t line)
    : m_description(std::move(description)), m_sourceName(std::move(sourceName)), m_column(column), m_line(line)
{
}

std::u16string ScriptCompileErrorEventArgs::GetMessage() const
{
    std::u16string text = u"{Filename}({Line},{Column}): {Description}";
    ReplacePlaceholder(text, u"Filename", m_sourceName);
    ReplacePlaceholder(text, u"Line", UIntToWString(static_cast<std::uint32_t>(m_line)));
    ReplacePlaceholder(text, u"Column", UIntToWString(static_cast<std::uint32_t>(m_column)));
    // Filled in last, so text such as {Line} inside the description stays as written.
    ReplacePlaceholder(text, u"Description", m_description);
    return text;
}

ScriptVm* ScriptVm::Create(std::uint32_t stackSize)
{
    // A larger value would turn negative in a 32-bit SQInteger.
    if (stackSize > kMaxStackSize)
        throw std::invalid_argument("stackSize: Cannot be larger than the max value of an integer.");
    return GC::New<ScriptVm>(stackSize);
}

ScriptVm::ScriptVm(std::uint32_t stackSize)
{
    m_vm = sq_open(static_cast<SQInteger>(stackSize));
    if (m_vm == nullptr)
        ThrowNullPointerException("##variable");
    m_gcStateValid = false;
    sq_setcompilererrorhandler(m_vm, &ScriptVm::ScriptCompileErrorHandler);
    // The error callback receives just the VM handle, so the wrapper has to be reachable from it.
    sq_setforeignptr(m_vm, this);
    GC::RegisterNativeDestructor(this);
    GC::AddForeignGC(this, &ScriptVm::OnForeignCollect);
}

ScriptVm::~ScriptVm()
{
    sq_close(m_vm);
    // Undoes the registration from the constructor, which handed the collector a raw pointer to
    // this object.
    GC::RemoveForeignGC(this);
}

SQRESULT ScriptVm::CompileBuffer(const std::u16string& sourceName, const std::u16string& code)
{
    // The last argument asks the compiler to report errors; without it a failure would give a
    // negative result but no event.
    return sq_compilebuffer(m_vm, code.data(), static_cast<SQInteger>(code.size()), sourceName.c_str(), SQTrue);
}

SQRESULT ScriptVm::CompileStream(const std::u16string& sourceName, std::istream& stream)
{
    return sq_compile(m_vm, &ReadStreamUnit, &stream, sourceName.c_str(), SQTrue);
}

VmCollectionState& ScriptVm::GetGcState()
{
    // The state is valid from BeginCollection until OnForeignCollect; marking at another time
    // would write into stale data.
    if (!m_gcStateValid)
        throw std::runtime_error("The Squirrel GC state is invalid at this time.");
    return m_gcState;
}

void ScriptVm::Trace()
{
    BeginCollection();
    GC::TraceMember(CompileError);
}

void ScriptVm::BeginCollection()
{
    if (m_gcStateValid || !GC::IsMarking())
        return;
    // Set before the call, so a request to begin that arrives while it runs returns at once.
    m_gcStateValid = true;
    BeginVmCollection(m_vm, m_gcState);
}

void ScriptVm::OnForeignCollect(void* context)
{
    auto* self = static_cast<ScriptVm*>(context);
    // Cleared so that the next engine collection begins afresh instead of returning early in
    // BeginCollection.
    self->m_gcStateValid = false;
    // A VM not traced in this collection (kept only by its dying handles) finds its state
    // unfilled and frees nothing.
    FinishVmCollection(self->m_vm, self->m_gcState);
}

void ScriptVm::OnCompileError(ScriptCompileErrorEventArgs& arguments)
{
    CompileError.Raise(this, arguments);
}

void ScriptVm::ScriptCompileErrorHandler(HSQUIRRELVM vm, const SQChar* description, const SQChar* source,
                                         SQInteger line, SQInteger column)
{
    auto* self = static_cast<ScriptVm*>(sq_getforeignptr(vm));
    if (self == nullptr)
        ThrowNullPointerException("##variable");
    // Squirrel passes the line before the column, but the constructor takes the column first. Null
    // texts become empty because a string cannot be built from a null pointer.
    ScriptCompileErrorEventArgs arguments(description ? description : u"", source ? source : u"", column, line);
    self->OnCompileError(arguments);
}

SQRESULT WriteClosureToStream(HSQUIRRELVM vm, std::ostream& stream)
{
    return sq_writeclosure(vm, &WriteStreamBytes, &stream);
}

SQRESULT ReadClosureFromStream(HSQUIRRELVM vm, std::istream& stream)
{
    return sq_readclosure(vm, &ReadStreamBytes, &stream);
}

} // namespace Corvanth::Script
