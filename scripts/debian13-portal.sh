# shellcheck shell=bash disable=SC2154
# Sourced by scripts/debian13.sh once `make test` has built the clean clone:
# the desktop's folder chooser through Debian 13's own FileChooser portal
# (xdg-desktop-portal and its GTK backend), driven in the dialog built there
# by tests/qt/portal_real_test.sh. Its screenshot of the desktop's chooser is
# kept in build/debian13-portal/ of this tree, since the system is removed
# at the end. Uses debian13.sh's root, repo, step, step_end, in_root and
# apt_install.
step "the desktop's folder chooser through Debian 13's portal"
apt_install xdg-desktop-portal xdg-desktop-portal-gtk
in_root "cd /root/vorant && tests/qt/portal_real_test.sh build/release/qt/vorant /root/portal-shots"
mkdir -p "$repo/build/debian13-portal"
cp -r "$root/root/portal-shots/." "$repo/build/debian13-portal/"
step_end "the portal's chooser (Debian 13)"
