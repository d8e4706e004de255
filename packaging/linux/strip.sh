#!/bin/sh
# strip as Debian's own package builds use it: without the compiler's
# .comment and the .note section, which nobody reads at run time.
exec strip --remove-section=.comment --remove-section=.note "$@"
