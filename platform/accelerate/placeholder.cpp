// Placeholder until the routines land.
namespace dvn_accelerate_detail { int placeholder = 0; }
