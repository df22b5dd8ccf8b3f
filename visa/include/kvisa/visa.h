/* kvisa: a small VISA library (VPP-4.3 types, constants and operations)
 * for "ASRL<n>::INSTR" serial resources and "TCPIP[n]::<host>::<port>::SOCKET"
 * resources. Numbers are the standard's, so a caller built against any
 * conforming visa.h can load this library instead, and the other way round.
 * Only what the instrument links and an ordinary client need is offered. */
#ifndef KVISA_VISA_H
#define KVISA_VISA_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define _VI_FUNC
#define _VI_FUNCH
/* _VI_FUNC and _VI_FUNCH expand to nothing and _VI_PTR to a plain pointer star, so declarations
   written with the standard's calling-convention and pointer macros compile unchanged. */
#define _VI_PTR *

typedef uint64_t ViUInt64;
typedef int64_t ViInt64;
typedef uint32_t ViUInt32;
typedef int32_t ViInt32;
typedef uint16_t ViUInt16;
typedef int16_t ViInt16;
typedef unsigned char ViUInt8;
typedef signed char ViInt8;
typedef char ViChar;
typedef unsigned char ViByte;
typedef void* ViAddr;
/* ViBoolean is two bytes wide, so viGetAttribute writes VI_ATTR_TERMCHAR_EN into a 16-bit slot. */
typedef ViUInt16 ViBoolean;
/* Status codes are signed: zero is success, positive values are completion or warning codes, and
   negative values are errors, so status < 0 tests for failure. */
typedef ViInt32 ViStatus;
typedef ViUInt32 ViObject;
/* Sessions, resource managers and events are all ViObject numbers taken from one counter in
   visa.cpp, which is how viClose and viGetAttribute tell them apart by table lookup. */
typedef ViObject ViSession;
typedef ViUInt32 ViAttr;
typedef ViChar* ViString;
typedef const ViChar* ViConstString;
typedef ViString ViRsrc;
typedef ViConstString ViConstRsrc;
typedef ViString ViKeyId;
typedef ViConstString ViConstKeyId;
typedef ViUInt32 ViAccessMode;
typedef ViUInt32 ViEventType;
typedef ViObject ViEvent;
typedef ViUInt32 ViJobId;
typedef ViUInt32 ViEventFilter;
typedef ViByte* ViBuf;
typedef const ViByte* ViConstBuf;
typedef ViByte* ViPBuf;
typedef ViUInt32* ViPUInt32;
typedef ViUInt16* ViPUInt16;
typedef ViSession* ViPSession;
typedef ViJobId* ViPJobId;
typedef ViEvent* ViPEvent;
typedef ViEventType* ViPEventType;
typedef void* ViPAttrState;
/* 64-bit builds carry attribute values as 64-bit numbers. */
typedef ViUInt64 ViAttrState;
typedef ViUInt64 ViBusSize;

/* visa.cpp calls the handler on the session's job thread with no library lock held. The event
   number it receives is registered only for the length of the call, so viGetAttribute on it works
   only inside the handler. */
typedef ViStatus (*ViHndlr)(ViSession vi, ViEventType eventType, ViEvent event, ViAddr userHandle);

#define VI_NULL 0
#define VI_TRUE 1
#define VI_FALSE 0
#define VI_SPEC_VERSION 0x00500800UL
/* Text outputs such as the resource class and name are cut to VI_FIND_BUFLEN - 1 characters plus a
   terminating zero, so caller buffers need at least this many bytes. */
#define VI_FIND_BUFLEN 256

/* Completion and warning codes. */
#define VI_SUCCESS 0L
/* VI_SUCCESS_TERM_CHAR ends a read that stopped at the enabled termination character;
   VI_SUCCESS_MAX_CNT ends one that filled the requested count. */
#define VI_SUCCESS_EVENT_EN 0x3FFF0002L
#define VI_SUCCESS_EVENT_DIS 0x3FFF0003L
#define VI_SUCCESS_QUEUE_EMPTY 0x3FFF0004L
#define VI_SUCCESS_TERM_CHAR 0x3FFF0005L
#define VI_SUCCESS_MAX_CNT 0x3FFF0006L
#define VI_SUCCESS_NESTED_EXCLUSIVE 0x3FFF009AL
#define VI_SUCCESS_SYNC 0x3FFF009BL
#define VI_WARN_NSUP_ATTR_STATE 0x3FFF0084L

/* Errors: the sign bit set. */
#define _VI_ERROR (-2147483647L - 1)
/* _VI_ERROR is the most negative 32-bit value, so adding a positive offset keeps every error code
   negative. */
#define VI_ERROR_SYSTEM_ERROR (_VI_ERROR + 0x3FFF0000L)
#define VI_ERROR_INV_OBJECT (_VI_ERROR + 0x3FFF000EL)
#define VI_ERROR_RSRC_LOCKED (_VI_ERROR + 0x3FFF000FL)
#define VI_ERROR_RSRC_NFOUND (_VI_ERROR + 0x3FFF0011L)
#define VI_ERROR_INV_RSRC_NAME (_VI_ERROR + 0x3FFF0012L)
#define VI_ERROR_INV_ACC_MODE (_VI_ERROR + 0x3FFF0013L)
#define VI_ERROR_TMO (_VI_ERROR + 0x3FFF0015L)
#define VI_ERROR_CLOSING_FAILED (_VI_ERROR + 0x3FFF0016L)
#define VI_ERROR_INV_JOB_ID (_VI_ERROR + 0x3FFF001CL)
#define VI_ERROR_NSUP_ATTR (_VI_ERROR + 0x3FFF001DL)
#define VI_ERROR_NSUP_ATTR_STATE (_VI_ERROR + 0x3FFF001EL)
#define VI_ERROR_ATTR_READONLY (_VI_ERROR + 0x3FFF001FL)
#define VI_ERROR_INV_LOCK_TYPE (_VI_ERROR + 0x3FFF0020L)
#define VI_ERROR_INV_EVENT (_VI_ERROR + 0x3FFF0026L)
#define VI_ERROR_INV_MECH (_VI_ERROR + 0x3FFF0027L)
#define VI_ERROR_HNDLR_NINSTALLED (_VI_ERROR + 0x3FFF0028L)
#define VI_ERROR_INV_HNDLR_REF (_VI_ERROR + 0x3FFF0029L)
#define VI_ERROR_NENABLED (_VI_ERROR + 0x3FFF002FL)
#define VI_ERROR_ABORT (_VI_ERROR + 0x3FFF0030L)
#define VI_ERROR_IN_PROGRESS (_VI_ERROR + 0x3FFF0039L)
#define VI_ERROR_ALLOC (_VI_ERROR + 0x3FFF003CL)
#define VI_ERROR_INV_MASK (_VI_ERROR + 0x3FFF003DL)
#define VI_ERROR_IO (_VI_ERROR + 0x3FFF003EL)
#define VI_ERROR_NSUP_OPER (_VI_ERROR + 0x3FFF0067L)
#define VI_ERROR_RSRC_BUSY (_VI_ERROR + 0x3FFF0072L)
#define VI_ERROR_INV_PARAMETER (_VI_ERROR + 0x3FFF0078L)
#define VI_ERROR_INV_SIZE (_VI_ERROR + 0x3FFF007BL)
#define VI_ERROR_SESN_NLOCKED (_VI_ERROR + 0x3FFF009CL)
#define VI_ERROR_NSUP_MECH (_VI_ERROR + 0x3FFF00A4L)
#define VI_ERROR_CONN_LOST (_VI_ERROR + 0x3FFF00A6L)

/* Resource and session attributes. */
#define VI_ATTR_RSRC_CLASS (0xBFFF0001UL)
/* The class, name and manufacturer attributes come back as zero-terminated text needing a
   VI_FIND_BUFLEN buffer; the others in this group are fixed-size numbers. */
#define VI_ATTR_RSRC_NAME (0xBFFF0002UL)
#define VI_ATTR_RSRC_IMPL_VERSION (0x3FFF0003UL)
#define VI_ATTR_RSRC_LOCK_STATE (0x3FFF0004UL)
#define VI_ATTR_RSRC_SPEC_VERSION (0x3FFF0170UL)
#define VI_ATTR_RSRC_MANF_NAME (0xBFFF0174UL)
#define VI_ATTR_INTF_TYPE (0x3FFF0171UL)
#define VI_ATTR_INTF_NUM (0x3FFF0176UL)
#define VI_ATTR_TERMCHAR (0x3FFF0018UL)
/* Milliseconds; visa.cpp maps any value at or above VI_TMO_INFINITE to an unbounded wait. */
#define VI_ATTR_TMO_VALUE (0x3FFF001AUL)
#define VI_ATTR_ASRL_BAUD (0x3FFF0021UL)
#define VI_ATTR_ASRL_DATA_BITS (0x3FFF0022UL)
#define VI_ATTR_ASRL_PARITY (0x3FFF0023UL)
#define VI_ATTR_ASRL_STOP_BITS (0x3FFF0024UL)
#define VI_ATTR_ASRL_FLOW_CNTRL (0x3FFF0025UL)
#define VI_ATTR_RD_BUF_OPER_MODE (0x3FFF002AUL)
#define VI_ATTR_WR_BUF_OPER_MODE (0x3FFF002DUL)
#define VI_ATTR_TERMCHAR_EN (0x3FFF0038UL)
/* visa.cpp accepts only VI_ASRL_END_NONE or VI_ASRL_END_TERMCHAR here. END_IN set to termchar
   stops serial reads at the termination character even while VI_ATTR_TERMCHAR_EN is off. */
#define VI_ATTR_ASRL_END_IN (0x3FFF00B3UL)
#define VI_ATTR_ASRL_END_OUT (0x3FFF00B4UL)
#define VI_ATTR_TCPIP_ADDR (0xBFFF0195UL)
#define VI_ATTR_TCPIP_PORT (0x3FFF0197UL)

/* Event attributes. */
#define VI_ATTR_JOB_ID (0x3FFF4006UL)
/* These are read from the event object passed to a handler and are filled from the completed
   asynchronous read. */
#define VI_ATTR_EVENT_TYPE (0x3FFF4010UL)
#define VI_ATTR_STATUS (0x3FFF4025UL)
#define VI_ATTR_RET_COUNT_32 (0x3FFF4026UL)
#define VI_ATTR_BUFFER (0x3FFF4027UL)
#define VI_ATTR_RET_COUNT_64 (0x3FFF4028UL)
/* The unsuffixed name follows the 64-bit count, so reading VI_ATTR_RET_COUNT needs a ViUInt64; the
   _32 form truncates. */
#define VI_ATTR_RET_COUNT VI_ATTR_RET_COUNT_64

#define VI_EVENT_IO_COMPLETION (0x3FFF2009UL)
/* viEnableEvent, viDisableEvent and viDiscardEvents treat this the same as VI_EVENT_IO_COMPLETION,
   the only event type served. */
#define VI_ALL_ENABLED_EVENTS (0x3FFF7FFFUL)

/* Mechanisms are bits. viEnableEvent takes only VI_HNDLR and answers VI_QUEUE with
   VI_ERROR_NSUP_MECH, while viDisableEvent accepts any mask holding one of the three bits. */
#define VI_QUEUE 1
#define VI_HNDLR 2
#define VI_SUSPEND_HNDLR 4
#define VI_ALL_MECH 0xFFFF

/* viLock accepts only VI_EXCLUSIVE_LOCK. viOpen accepts VI_NO_LOCK, optionally with
   VI_LOAD_CONFIG, and refuses every other mode bit. */
#define VI_NO_LOCK 0
#define VI_EXCLUSIVE_LOCK 1
#define VI_SHARED_LOCK 2
#define VI_LOAD_CONFIG 4

/* A zero time-out gives a deadline already reached, so a read or lock that cannot be served at
   once ends with VI_ERROR_TMO. */
#define VI_TMO_IMMEDIATE 0L
#define VI_TMO_INFINITE 0xFFFFFFFFUL

/* Only ASRL and TCPIP resources are opened; names of the other listed interfaces parse to
   VI_ERROR_RSRC_NFOUND. */
#define VI_INTF_GPIB 1
#define VI_INTF_VXI 2
#define VI_INTF_GPIB_VXI 3
#define VI_INTF_ASRL 4
#define VI_INTF_PXI 5
#define VI_INTF_TCPIP 6
#define VI_INTF_USB 7

/* viFlush takes these OR-ed together; a mask of zero, or one with any bit outside these eight,
   gives VI_ERROR_INV_MASK. */
#define VI_READ_BUF 1
#define VI_WRITE_BUF 2
#define VI_READ_BUF_DISCARD 4
#define VI_WRITE_BUF_DISCARD 8
#define VI_IO_IN_BUF 16
#define VI_IO_OUT_BUF 32
#define VI_IO_IN_BUF_DISCARD 64
#define VI_IO_OUT_BUF_DISCARD 128

#define VI_FLUSH_ON_ACCESS 1
#define VI_FLUSH_WHEN_FULL 2
#define VI_FLUSH_DISABLE 3

/* Consecutive from zero, so visa.cpp maps them to line parity by table index. */
#define VI_ASRL_PAR_NONE 0
#define VI_ASRL_PAR_ODD 1
#define VI_ASRL_PAR_EVEN 2
#define VI_ASRL_PAR_MARK 3
#define VI_ASRL_PAR_SPACE 4

/* Ten times the number of stop bits: 10, 15 and 20 for one, one and a half and two. */
#define VI_ASRL_STOP_ONE 10
#define VI_ASRL_STOP_ONE5 15
#define VI_ASRL_STOP_TWO 20

/* Flow modes are bits: XON/XOFF and RTS/CTS may be combined as 3, while DTR/DSR is refused. */
#define VI_ASRL_FLOW_NONE 0
#define VI_ASRL_FLOW_XON_XOFF 1
#define VI_ASRL_FLOW_RTS_CTS 2
#define VI_ASRL_FLOW_DTR_DSR 4

#define VI_ASRL_END_NONE 0
#define VI_ASRL_END_LAST_BIT 1
#define VI_ASRL_END_TERMCHAR 2
#define VI_ASRL_END_BREAK 3

/* Creates a new resource manager on every call; viOpen and viParseRsrc need such a number as their
   first argument. */
ViStatus viOpenDefaultRM(ViPSession vi);
ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout, ViPSession vi);
/* Takes any object number: an event, a resource manager (which closes every session opened through
   it), or a session. */
ViStatus viClose(ViObject vi);
ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType, ViPUInt16 intfNum);
ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViPUInt16 intfType,
                       ViPUInt16 intfNum, ViChar rsrcClass[], ViChar expandedUnaliasedName[],
                       ViChar aliasIfExists[]);
ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
/* attrValue must point to storage of the attribute's own type, since exactly that many bytes are
   written. */
ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void* attrValue);
ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout, ViConstKeyId requestedKey,
                ViChar accessKey[]);
ViStatus viUnlock(ViSession vi);
ViStatus viFlush(ViSession vi, ViUInt16 mask);
ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
ViStatus viRead(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPUInt32 retCnt);
/* Queues one read for the session's job thread and returns at once. The buffer must stay valid
   until the completion event, and a second call while one is pending gets VI_ERROR_IN_PROGRESS. */
ViStatus viReadAsync(ViSession vi, ViPBuf buf, ViUInt32 cnt, ViPJobId jobId);
/* Installing does not enable delivery; viEnableEvent with VI_HNDLR must follow, and a second
   install replaces the first handler. */
ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);
ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler, ViAddr userHandle);
ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism, ViEventFilter context);
ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
/* Events are only ever delivered to handlers, so there is no queue to discard. */
ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism);

#ifdef __cplusplus
}
#endif

#endif /* KVISA_VISA_H */
